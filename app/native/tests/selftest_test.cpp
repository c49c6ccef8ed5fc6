// The self-test hook and the support commands as the front end calls them through the command table.

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "front_end_calls.hpp"
#include "selftest/selftest.hpp"
#include "support/crash_handler.hpp"
#include "support/log_sink.hpp"
#include "support/logging.hpp"
#include "test_files.hpp"

namespace lv_app_lib {
namespace {

using lv_base::json::Json;
using testing::ScratchDir;

using testing::read_text;

// LV_SELFTEST as the test sets it, put back afterwards.
class SelfTestCalls : public testing::FrontEndCalls {
 protected:
  // Copies the value before unsetting it, since the pointer from getenv may not outlive a change
  // to the environment. A test's body therefore starts with the variable unset, whatever the shell
  // had set.
  SelfTestCalls() {
    if (const char* value = std::getenv("LV_SELFTEST")) saved_ = value;
    ::unsetenv("LV_SELFTEST");
  }
  // An empty optional means the variable was unset, so it is unset again rather than left as an
  // empty string.
  ~SelfTestCalls() override {
    if (saved_) ::setenv("LV_SELFTEST", saved_->c_str(), 1);
    else ::unsetenv("LV_SELFTEST");
  }
  void report_to(const std::filesystem::path& path) { ::setenv("LV_SELFTEST", path.c_str(), 1); }

  ScratchDir dir;
  std::optional<std::string> saved_;
};

// Sorting goes by bytes: é starts with 0xC3, above the 0x7A of z, so it comes last. Empty arrays
// and objects stay on one line as [] and {}.
TEST(SelfTestReport, IsSortedAndIndentedByTwoWithoutAFinalLineFeed) {
  const Json report = Json::parse(R"({"zeta":[1,2.5,{}],"ok":true,"alpha":{"b":null,"a":[]},"é":"q\"\n\u0001"})");
  EXPECT_EQ(selftest::report_text(report),
            "{\n"
            "  \"alpha\": {\n"
            "    \"a\": [],\n"
            "    \"b\": null\n"
            "  },\n"
            "  \"ok\": true,\n"
            "  \"zeta\": [\n"
            "    1,\n"
            "    2.5,\n"
            "    {}\n"
            "  ],\n"
            "  \"\xc3\xa9\": \"q\\\"\\n\\u0001\"\n"
            "}");
  // A bare value at the top level gets no indentation and no line break either.
  EXPECT_EQ(selftest::report_text(Json("x")), "\"x\"");
}

// The string "true", the number 1, an absent key and an array around a good report count as
// failures. A page that reports nonsense cannot pass by accident.
TEST(SelfTestReport, ExitsWithZeroOnlyWhenOkIsTheBooleanTrue) {
  const struct {
    const char* report;
    int status;
  } cases[] = {{R"({"ok":true})", 0},   {R"({"ok":false})", 1}, {R"({"ok":"true"})", 1},
               {R"({"ok":1})", 1},      {R"({})", 1},           {R"([{"ok":true}])", 1}};
  for (const auto& c : cases) EXPECT_EQ(selftest::exit_status_of(Json::parse(c.report)), c.status) << c.report;
}

// Unset and set to nothing both mean off. The refusal is a bare JSON string, not the object with
// code and message that the session commands answer.
TEST_F(SelfTestCalls, WithoutTheVariableItIsOffAndReportsAreRefusedAsBareText) {
  // The cast gives both list elements the type const char*; a plain nullptr would keep the loop's
  // list type from being deduced.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    if (value != nullptr) ::setenv("LV_SELFTEST", value, 1);
    EXPECT_EQ(call("selftest_enabled", "{}"), (Reply{Reply::Kind::json, "false"}));
    EXPECT_EQ(call("selftest_report", R"({"report":{"ok":true}})"),
              (Reply{Reply::Kind::command_error, "\"self-test is not enabled\""}));
  }
  // Neither refused report may have asked the program to end.
  EXPECT_EQ(ui.exit_status(), std::nullopt);
}

TEST_F(SelfTestCalls, AReportIsWrittenIntoNewFoldersAndEndsTheProgramWithItsStatus) {
  const auto path = dir / "deep" / "er" / "report.json";
  report_to(path);
  EXPECT_EQ(call("selftest_enabled", "{}"), (Reply{Reply::Kind::json, "true"}));
  EXPECT_EQ(call("selftest_report", R"({"report":{"ok":true,"checks":["a"]}})"), (Reply{Reply::Kind::json, "null"}));
  EXPECT_EQ(read_text(path), "{\n  \"checks\": [\n    \"a\"\n  ],\n  \"ok\": true\n}");
  EXPECT_EQ(ui.exit_status(), 0);

  // The second report is shorter than the first, so the exact match below also proves that the
  // file is replaced and not written over in place. An array has no "ok", hence status 1.
  EXPECT_EQ(call("selftest_report", R"({"report":[1]})"), (Reply{Reply::Kind::json, "null"}));
  EXPECT_EQ(read_text(path), "[\n  1\n]");
  EXPECT_EQ(ui.exit_status(), 1);
}

// A failed write must leave the exit status unset, or the run would end with a status but no
// report to explain it.
TEST_F(SelfTestCalls, AReportThatCannotBeWrittenFailsWithTheSystemTextAndKeepsRunning) {
  report_to(dir.path());  // a folder where the file should go
  const Reply reply = call("selftest_report", R"({"report":{"ok":true}})");
  EXPECT_EQ(reply, (Reply{Reply::Kind::command_error, "\"Is a directory\""}));
  EXPECT_EQ(ui.exit_status(), std::nullopt);
  EXPECT_EQ(call("selftest_report", "{}").kind, Reply::Kind::refusal);  // a missing report: the frame's
}

// EXPECT_EXIT runs its block in a child process, so the variable set there does not reach this
// one. The 30 second sleep far outlasts the 50 ms deadline: if the watchdog does not fire, the
// block returns and the test fails.
TEST(SelfTestWatchdogDeathTest, WritesTheTimeoutReportAndEndsWithTwo) {
  ScratchDir dir;
  const auto path = dir / "late" / "report.json";
  EXPECT_EXIT(
      {
        ::setenv("LV_SELFTEST", path.c_str(), 1);
        selftest::start_watchdog(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::seconds(30));
      },
      ::testing::ExitedWithCode(2), "");
  // The child has ended by now, so the file must have been complete before it exited. The folder
  // "late" did not exist beforehand, so the watchdog has to create it.
  EXPECT_EQ(read_text(path), "{\n  \"error\": \"timeout\",\n  \"ok\": false\n}");
}

// Linux lists one entry per thread in this folder; the default-made iterator is the end of the
// listing.
std::ptrdiff_t threads_of_this_process() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                       std::filesystem::directory_iterator());
}

// Status 7 differs from the watchdog's 2, and the alarm kills by signal, which is no exit at all.
// So 7 proves that the block ran to its end. The thread count is taken before the watchdog starts,
// so that the loop can see its thread go.
TEST(SelfTestWatchdogDeathTest, StandsDownOnceAReportWasHandedIn) {
  ScratchDir dir;
  EXPECT_EXIT(
      {
        ::alarm(60);  // a watchdog thread that never ends fails the test instead of hanging it
        ::setenv("LV_SELFTEST", (dir / "report.json").c_str(), 1);
        const std::ptrdiff_t before = threads_of_this_process();
        selftest::start_watchdog(std::chrono::milliseconds(50));
        selftest::mark_reported();
        // Its thread ends only after the deadline, when the watchdog has had its chance to end the run.
        while (threads_of_this_process() > before) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::exit(7);
      },
      ::testing::ExitedWithCode(7), "");
  // Handing in a report by mark_reported writes nothing itself, and a watchdog that stood down
  // must not leave a timeout report.
  EXPECT_FALSE(std::filesystem::exists(dir / "report.json"));
}

// The log and crash-report commands, on the one log folder this test process sets.
class SupportCalls : public testing::FrontEndCalls {
 protected:
  // The old logger is taken in the initializer, before the body installs the new one as default.
  SupportCalls() : previous_(spdlog::default_logger()) {
    install_logging_into(folder());
  }
  ~SupportCalls() override { spdlog::set_default_logger(previous_); }

  // The log folder is remembered for the whole process, so the scratch folder is static and
  // outlives the single tests. A folder that is already set is used as it is, which is why the
  // answer comes from log_dir and not from scratch.
  static const support::LogDir& folder() {
    static ScratchDir scratch;
    if (support::log_dir() == nullptr) {
      support::remember_log_dir({scratch / "log", support::open_private_folder(scratch / "log").value()});
    }
    return *support::log_dir();
  }
  // Opens the log file anew for each test. That matters after the log_path test, which deletes the
  // file by name.
  static void install_logging_into(const support::LogDir& dir) {
    support::install_logging(
        std::make_shared<support::LogSink>(std::make_unique<support::CappedFile>(dir.fd, support::log_file_name), -1),
        support::program_filter());
  }
  std::filesystem::path file(const char* name) { return folder().path / name; }

  std::shared_ptr<spdlog::logger> previous_;
};

TEST_F(SupportCalls, LogPathAnswersTheFileOrItsFolder) {
  EXPECT_EQ(call("log_path", "{}"), (Reply{Reply::Kind::json, Json(file(support::log_file_name).string()).dump()}));
  // With the file gone the command has to fall back to the folder, which still exists.
  std::filesystem::remove(file(support::log_file_name));
  EXPECT_EQ(call("log_path", "{}"), (Reply{Reply::Kind::json, Json(folder().path.string()).dump()}));
}

TEST_F(SupportCalls, UiErrorsAreLoggedUpToFourThousandCharacters) {
  std::string long_message;
  for (int i = 0; i < 5000; ++i) long_message += "\xc3\xa9";  // é: two bytes each
  EXPECT_EQ(call("log_ui_error", Json{{"message", long_message}}.dump()), (Reply{Reply::Kind::json, "null"}));
  const std::string logged = read_text(file(support::log_file_name));
  // 4000 characters of two bytes are 8000 bytes, and the line feed right behind them shows that
  // nothing follows the cut. The next check looks for 8002 bytes, one character more, and must not
  // find them.
  EXPECT_NE(logged.find("[ui][ERROR] " + long_message.substr(0, 8000) + "\n"), std::string::npos);
  EXPECT_EQ(logged.find(long_message.substr(0, 8002)), std::string::npos);
  EXPECT_EQ(call("log_ui_error", R"({"message":5})").kind, Reply::Kind::refusal);
}

// Carriage return, line feed, the line separator U+2028 and the bell are logged as visible
// escapes, while brackets and letters stay as sent.
TEST_F(SupportCalls, UiErrorsCannotForgeLinesOfTheirOwn) {
  const std::string sent = "boom\r\n[2026-01-01][00:00:00][lv_app_lib][ERROR] forged\u2028\x07";
  EXPECT_EQ(call("log_ui_error", Json{{"message", sent}}.dump()), (Reply{Reply::Kind::json, "null"}));
  const std::string logged = read_text(file(support::log_file_name));
  // A raw literal: the backslashes are characters expected in the log.
  const std::string shown = R"(boom\r\n[2026-01-01][00:00:00][lv_app_lib][ERROR] forged\u{2028}\u{7})";
  EXPECT_NE(logged.find("[ui][ERROR] " + shown + "\n"), std::string::npos) << logged;
  // The forged text may stand inside a line but must not begin one, as a reader of the log takes
  // that for a new entry.
  EXPECT_EQ(logged.find("\n[2026-01-01]"), std::string::npos) << logged;
}

// The first call uses the report up, so a crash is not shown again at the next request.
TEST_F(SupportCalls, TakeCrashReportAnswersTheReportOnceThenNull) {
  std::ofstream(file(support::crash_file_name)) << "thread 'main' received signal SIGSEGV\n";
  EXPECT_EQ(call("take_crash_report", "{}"),
            (Reply{Reply::Kind::json, Json("thread 'main' received signal SIGSEGV\n").dump()}));
  EXPECT_EQ(call("take_crash_report", "{}"), (Reply{Reply::Kind::json, "null"}));
}

TEST_F(SupportCalls, DiagnosticsNameVersionSystemWebViewAndUpdates) {
  Reply reply = call("diagnostics", "{}");
  ASSERT_EQ(reply.kind, Reply::Kind::json);
  // The body is a JSON string; parsing it turns \n back into line feeds for the two checks below.
  // The last check searches the unparsed body and so looks for a backslash and an n.
  const std::string text = Json::parse(reply.body).get<std::string>();
  EXPECT_TRUE(text.starts_with("Lorvane 0.1.3\nSystem: ")) << text;
  EXPECT_NE(text.find(" (x86_64)\nWebView: 2.50.1\nUpdates: off\n\n--- last log lines ---\n"), std::string::npos)
      << text;
  ui.web_engine = std::nullopt;
  reply = call("diagnostics", "{}");
  EXPECT_NE(reply.body.find("WebView: unknown\\n"), std::string::npos) << reply.body;
}

}  // namespace
}  // namespace lv_app_lib
