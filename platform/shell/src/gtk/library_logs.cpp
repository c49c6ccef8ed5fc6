/*
 * Sends the structured log records of GLib and the libraries that log through it to one sink
 * function, and reports the web engine's version. GLib calls write_record for each record, which
 * picks out domain and message, maps the level and calls the sink.
 */
#include "lv_shell/library_logs.hpp"

#include <glib.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace lv_shell {
namespace {

// Tests the gravest level first; flag bits beside the level do not matter, and a level matching no
// test counts as debug.
LibrarySeverity severity_of(GLogLevelFlags level) {
  if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) != 0) return LibrarySeverity::error;
  if ((level & G_LOG_LEVEL_WARNING) != 0) return LibrarySeverity::warning;
  if ((level & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) != 0) return LibrarySeverity::info;
  return LibrarySeverity::debug;
}

// A negative length marks a null-terminated string, otherwise it is the byte count. The view
// borrows GLib's memory, which is not kept after the writer returns.
std::string_view field_text(const GLogField& field) {
  const auto* text = static_cast<const char*>(field.value);
  if (text == nullptr) return {};
  return field.length < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(field.length));
}

GLogWriterOutput write_record(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer sink) {
  LibraryRecord record{{}, severity_of(level), {}};
  for (gsize i = 0; i < count; ++i) {
    if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) record.domain = field_text(fields[i]);
    if (std::strcmp(fields[i].key, "MESSAGE") == 0) record.message = field_text(fields[i]);
  }
  reinterpret_cast<LibraryLogSink>(sink)(record);
  return G_LOG_WRITER_HANDLED;
}

}  // namespace

// GLib accepts a writer function once per process, so call this once. The sink must not be null
// and may be called from any thread that logs.
void route_library_logs(LibraryLogSink sink) {
  g_log_set_writer_func(&write_record, reinterpret_cast<gpointer>(sink), nullptr);
}

std::string web_engine_version() {
  return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

}  // namespace lv_shell
