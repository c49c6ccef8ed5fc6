// Crash reports: a child process dies of a fatal signal or of an uncaught exception and leaves one
// report in the log folder (and a line in the log), which the next run takes exactly once.

#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "log_folder_fixture.hpp"
#include "lv_test/child_run.hpp"
#include "test_files.hpp"
#include "support/crash_handler.hpp"
#include "support/log_sink.hpp"
#include "support/reports.hpp"

namespace lv_app_lib::support {
namespace {

using lv_app_lib::testing::TestLogDir;
using lv_app_lib::testing::read_text;

constexpr const char* header = "Lorvane 0.1.3 on Test OS [64-bit] (x86_64)";

volatile int* volatile nowhere = nullptr;

void write_to_nowhere() { *nowhere = 1; }

// The sanitizers take a crash's signals (and the write to null before it) for themselves and end the
// process with their own report, so the handler under test never runs.
#define SKIP_UNDER_SANITIZER() \
  if (lv_test::under_sanitizer()) GTEST_SKIP() << "the sanitizers handle crash signals themselves"

class CrashReportDeathTest : public ::testing::Test {
 protected:
  // The report the next run takes, which must then be gone.
  std::string take_once() {
    auto report = take_crash_report(&log.dir, std::nullopt);
    EXPECT_TRUE(report);
    EXPECT_EQ(take_crash_report(&log.dir, std::nullopt), std::nullopt);
    return report.value_or("");
  }

  TestLogDir log;
};

TEST_F(CrashReportDeathTest, ASegmentationFaultLeavesAReportWithABacktrace) {
  SKIP_UNDER_SANITIZER();
  EXPECT_EXIT(
      {
        install_crash_handlers(&log.dir, header);
        write_to_nowhere();
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  const std::string report = take_once();
  const std::string first_lines = std::string(header) + "\nthread 'main' received signal SIGSEGV\n\n";
  ASSERT_TRUE(report.starts_with(first_lines)) << report;
  EXPECT_NE(report.find("lv_app_lib_tests"), std::string::npos) << report;  // frames of this program
  const std::string logged = read_text(log / log_file_name);
  EXPECT_NE(logged.find("[lv_app_lib::support][ERROR] panic: " + first_lines), std::string::npos) << logged;
}

TEST_F(CrashReportDeathTest, AnUncaughtExceptionIsReportedOnceWithItsMessageAndThreadName) {
  EXPECT_EXIT(
      {
        install_crash_handlers(&log.dir, header);
        std::thread([] {
          pthread_setname_np(pthread_self(), "lv-worker");
          throw std::logic_error("broken invariant:\nsecond line");
        }).join();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  const std::string report = take_once();
  // The abort that follows the exception does not replace its report.
  EXPECT_TRUE(report.starts_with(std::string(header) +
                                 "\nthread 'lv-worker' panicked with an uncaught exception:\n"
                                 "broken invariant:\nsecond line\n\n"))
      << report;
}

TEST_F(CrashReportDeathTest, AThreadWithoutANameIsUnnamed) {
  SKIP_UNDER_SANITIZER();
  EXPECT_EXIT(
      {
        install_crash_handlers(&log.dir, header);
        std::thread([] { std::raise(SIGBUS); }).join();
      },
      ::testing::KilledBySignal(SIGBUS), "");
  EXPECT_TRUE(take_once().starts_with(std::string(header) + "\nthread '<unnamed>' received signal SIGBUS\n\n"));
}

TEST_F(CrashReportDeathTest, WithoutALogFolderNoFileIsWritten) {
  EXPECT_EXIT(
      {
        install_crash_handlers(nullptr, header);
        std::abort();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  EXPECT_TRUE(std::filesystem::is_empty(log.dir.path));
}

TEST_F(CrashReportDeathTest, ALinkInPlaceOfTheReportIsNotFollowed) {
  std::ofstream(log.scratch / "victim") << "keep";
  std::filesystem::create_symlink(log.scratch / "victim", log / crash_file_name);
  EXPECT_EXIT(
      {
        install_crash_handlers(&log.dir, header);
        std::abort();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  EXPECT_EQ(read_text(log.scratch / "victim"), "keep");
}

}  // namespace
}  // namespace lv_app_lib::support
