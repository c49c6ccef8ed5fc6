// GLib's messages through the program's log writer, as GTK, GIO and WebKit send them: warnings and
// errors land in the log under "glib::<domain>", messages, infos and debug records are dropped. GLib
// takes one writer per process, so this file holds a single test in an executable of its own.

#include "lv_shell/library_logs.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <fstream>
#include <sstream>
#include <string>

#include "log_folder_fixture.hpp"
#include "support/capped_file.hpp"
#include "support/log_sink.hpp"
#include "support/logging.hpp"

namespace lv_app_lib::support {
namespace {

// The log's lines without their "[YYYY-MM-DD][HH:MM:SS]" stamps.
std::string unstamped(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string out;
  for (std::string line; std::getline(in, line);)
    out += (line.size() > 22 ? line.substr(22) : "?" + line) + "\n";
  return out;
}

TEST(LibraryLogs, WarningsAndErrorsOfTheLibrariesLandInTheLogAndTheRestIsDropped) {
  testing::TestLogDir log;
  install_logging(std::make_shared<LogSink>(std::make_unique<CappedFile>(log.dir.fd, log_file_name), -1),
                  program_filter());
  lv_shell::route_library_logs(&log_library_record);

  g_log("Gtk", G_LOG_LEVEL_WARNING, "gtk warning %d", 1);
  g_log("Gtk", G_LOG_LEVEL_MESSAGE, "gtk message");
  g_log("Gtk", G_LOG_LEVEL_INFO, "gtk info");
  g_log("Gtk", G_LOG_LEVEL_DEBUG, "gtk debug");
  g_log("Gdk", G_LOG_LEVEL_CRITICAL, "gdk critical");
  g_log("GLib-GIO", G_LOG_LEVEL_MESSAGE, "gio message");
  g_log("GLib-GIO", G_LOG_LEVEL_WARNING, "gio warning");
  g_log_structured("WebKit", G_LOG_LEVEL_WARNING, "CODE_FILE", "page.cpp", "MESSAGE", "webkit %s",
                   "structured");
  g_log_structured("WebKit", G_LOG_LEVEL_INFO, "MESSAGE", "webkit info");
  g_log(nullptr, G_LOG_LEVEL_WARNING, "no domain");

  EXPECT_EQ(unstamped(log / log_file_name),
            "[glib::Gtk][WARN] gtk warning 1\n"
            "[glib::Gdk][ERROR] gdk critical\n"
            "[glib::GLib-GIO][WARN] gio warning\n"
            "[glib::WebKit][WARN] webkit structured\n"
            "[glib][WARN] no domain\n");
  install_logging(std::make_shared<LogSink>(nullptr, -1), program_filter());
}

}  // namespace
}  // namespace lv_app_lib::support
