/*
 * Answers the page's requests for crash reports, diagnostics and the log's place, writes the
 * page's own errors to the log, and takes the self-test's result. The self-test counts as enabled
 * only when selftest::report_path() gives a path: selftest_enabled tells the page so, and a report
 * that could be written ends the program with the status worked out from it.
 */
#include "commands/bodies.hpp"
#include "json_or_null.hpp"
#include "lv_base/utf8.hpp"
#include "lv_shell/config.hpp"
#include "selftest/selftest.hpp"
#include "support/logging.hpp"
#include "support/reports.hpp"
#include "support/system_info.hpp"
#include "support/updater.hpp"

namespace lv_app_lib::commands {
namespace {

constexpr std::size_t ui_message_chars = 4000;

// The first `count` characters of valid UTF-8 text, never splitting one.
std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  // end counts bytes while kept counts characters: for "né!" and a count of 2, end goes from 0 to
  // 1 to 3, and the é stays whole.
  for (std::size_t kept = 0; kept < count && end < text.size(); ++kept) end += lv_base::utf8::next(text, end).second;
  return text.substr(0, end);
}

}  // namespace

Outcome take_crash_report(Context&) {
  return json_or_null(support::take_crash_report(support::log_dir(), support::home_folder()));
}

Outcome diagnostics(Context&, AppHandle& app) {
  const support::DiagnosticsFacts facts{std::string(lv_shell::identity().version), support::system_description(),
                                        app.web_engine_version().value_or("unknown"),
                                        support::updates_configured(lv_shell::updater_settings().pubkey)};
  return Json(support::diagnostics_text(facts, support::log_dir(), support::home_folder()));
}

Outcome log_path(Context&) {
  auto path = support::log_file_path(support::log_dir());
  if (!path) return std::unexpected(CmdError{ErrorCode::unavailable, "no log folder"});
  return Json(*path);
}

Outcome log_ui_error(Context&, std::string message) {
  auto ui = support::logger_for(support::ui_target);
  // Escaped, so that a page can never write what reads as a line of its own into the log that
  // diagnostics later ship.
  if (ui->should_log(spdlog::level::err)) {
    // Cut before escaping, so the limit counts the page's own characters and no escape sequence is
    // cut in half.
    ui->error("{}", lv_base::utf8::escaped(first_chars(message, ui_message_chars)));
  }
  return Json(nullptr);
}

Outcome selftest_enabled(Context&) { return Json(selftest::report_path().has_value()); }

Outcome selftest_report(Context&, AppHandle& app, AnyJson report) {
  auto path = selftest::report_path();
  if (!path) return std::unexpected(CmdError::bare_text("self-test is not enabled"));
  selftest::mark_reported();
  const int status = selftest::exit_status_of(report.value);
  // A report that cannot be written is answered as an error and the program keeps running, as
  // exit_app comes after this.
  if (auto written = selftest::write_report(*path, report.value); !written) {
    return std::unexpected(CmdError::bare_text(written.error().message));
  }
  app.exit_app(status);
  return Json(nullptr);
}

}  // namespace lv_app_lib::commands
