#pragma once
// The toolkit's and its libraries' own messages (GTK, GDK, GLib and GIO, WebKit, libsoup: all log
// through GLib) handed to the program's logger in place of GLib's writer on standard error.

#include <optional>
#include <string>
#include <string_view>

namespace lv_shell {

enum class LibrarySeverity { error, warning, info, debug };

struct LibraryRecord {
  std::string_view domain;  // GLib's log domain ("Gtk", "GLib-GIO", "WebKit"); empty when none
  LibrarySeverity severity;
  std::string_view message;
};

using LibraryLogSink = void (*)(const LibraryRecord&);

// From now on every GLib message goes to `sink` (on the thread that logs). Once per process: GLib
// takes one writer for the life of the process and refuses a second.
void route_library_logs(LibraryLogSink sink);

// The version of the web engine the views run on ("2.50.1").
std::string web_engine_version();

}  // namespace lv_shell
