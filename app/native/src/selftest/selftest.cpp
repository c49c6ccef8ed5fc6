/*
 * Carries one self-test run from start to exit status. The watchdog and the window focus act only
 * when LV_SELFTEST names a report path. The watchdog thread and whoever hands in the report share
 * one atomic flag: mark_reported must be called before the deadline, or the watchdog writes a
 * timeout report and ends the process.
 */
#include "selftest/selftest.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "lv_shell/shell.hpp"
#include "support/capped_file.hpp"

namespace lv_app_lib::selftest {
namespace {

std::atomic<bool> reported{false};

}  // namespace

std::optional<std::string> report_path() {
  const char* value = std::getenv("LV_SELFTEST");
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

void start_watchdog(std::chrono::milliseconds deadline) {
  auto path = report_path();
  if (!path) return;
  try {
    // The thread is detached and outlives this call, so it owns its copy of the path.
    std::thread([path = std::move(*path), deadline] {
      std::this_thread::sleep_for(deadline);
      if (reported.load()) return;
      (void)write_report(path, nlohmann::ordered_json{{"error", "timeout"}, {"ok", false}});
      // At once: the harness waits on the status, and the shell's shutdown could hang on what made
      // the test late.
      std::_Exit(2);
    }).detach();
  } catch (const std::system_error&) {
    std::fputs("lorvane: failed to spawn thread\n", stderr);
    std::abort();
  }
}

void focus_main_window(lv_shell::Shell& shell) {
  if (!report_path()) return;
  auto window = shell.window("main");
  if (!window) return;
  (void)window->show();
  (void)window->focus();
}

std::string report_text(const nlohmann::ordered_json& report) {
  // nlohmann::json keeps its members in a std::map: sorted by key, byte by byte.
  const nlohmann::json sorted = report;
  // The strict handler throws on a string that is not valid UTF-8 instead of replacing the bad
  // bytes.
  return sorted.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
}

int exit_status_of(const nlohmann::ordered_json& report) {
  if (!report.is_object()) return 1;
  auto ok = report.find("ok");
  // The type is tested before get<bool>(), so "ok": 1 or "ok": "true" gives 1 without throwing.
  return ok != report.end() && ok->is_boolean() && ok->get<bool>() ? 0 : 1;
}

std::expected<void, lv_base::IoError> write_report(const std::filesystem::path& path,
                                                   const nlohmann::ordered_json& report) {
  if (path.has_parent_path()) {
    // A failure here is left to open(), which then reports why the file cannot be created.
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
  }
  const std::string text = report_text(report);
  // With O_NONBLOCK, opening a FIFO that has no reader fails at once instead of waiting.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return std::unexpected(lv_base::IoError::from_errno(errno));
  const bool wrote = support::write_all(fd, text);
  // Saved first, since close() may overwrite errno.
  const int error = errno;
  ::close(fd);
  if (!wrote) return std::unexpected(lv_base::IoError::from_errno(error));
  return {};
}

// exchange() returns the old value in one step, so of several threads calling together just one
// gets true.
bool mark_reported() { return !reported.exchange(true); }

}  // namespace lv_app_lib::selftest
