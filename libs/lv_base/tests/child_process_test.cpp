/*
 * Runs real system programs through run_child and checks what comes back: the output, the way the
 * child ended and its status. The cases cover normal exits, signals, the time and output limits,
 * cancelling, and programs that cannot be started. Other tests look at what the child inherits and
 * whether it has been reaped. Time bounds are wide, so that a loaded machine does not fail them,
 * yet well below the point where a child that was not stopped would end by itself.
 */
#include "lv_base/child_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sys/wait.h>

#include <string>
#include <thread>

namespace lv_base {
namespace {

using namespace std::chrono_literals;
using End = ChildOutcome::End;

std::string text_of(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// For tests that expect the start to work. A failure is recorded with its message, and an empty
// outcome is returned so that the caller can go on without reading a missing value.
ChildOutcome run(ChildRequest request) {
  auto outcome = run_child(request);
  EXPECT_TRUE(outcome) << (outcome ? "" : outcome.error().message);
  return outcome ? std::move(*outcome) : ChildOutcome{};
}

TEST(ChildProcess, HandsTheInputOverAndCollectsTheOutput) {
  // Three MiB is far more than a pipe holds by default, and cat writes while it still has input to
  // read. Feeding all the input before collecting any output would therefore block both sides if
  // they are joined by pipes.
  std::vector<std::uint8_t> input(3 << 20);
  // i * 7 alone repeats every 256 bytes, so all 4096-byte blocks would be equal. The added i /
  // 4096 makes the second block start with 1 instead of 0, and a lost or swapped block shows.
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = std::uint8_t(i * 7 + i / 4096);
  const ChildOutcome outcome =
      run({.program = "/usr/bin/cat", .input = input, .max_output = input.size(), .time_limit = 60s});
  EXPECT_EQ(outcome.end, End::exited);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(outcome.output == input);
}

TEST(ChildProcess, ReportsHowTheChildEnded) {
  // status is the exit code after a normal exit, the signal number after a signal, and 0 when a
  // limit ended the child. A null output means that only the length is compared, with max_output;
  // an empty string means that no output may be returned.
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
    std::size_t max_output;
    std::chrono::milliseconds time_limit;
    End end;
    int status;
    const char* output;
  };
  const Case cases[] = {
      {"/bin/sh", {"-c", "printf done; exit 7"}, 100, 60s, End::exited, 7, "done"},
      {"/bin/sh", {"-c", "printf partial; kill -TERM $$"}, 100, 60s, End::signalled, SIGTERM, "partial"},
      {"/bin/sleep", {"600"}, 100, 300ms, End::out_of_time, 0, ""},
      {"/usr/bin/yes", {}, 1000, 60s, End::too_much_output, 0, ""},
      // Exactly at the cap is still within it.
      {"/usr/bin/head", {"-c", "1000", "/dev/zero"}, 1000, 60s, End::exited, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + (" " + (c.arguments.empty() ? "" : c.arguments.back())));
    const auto start = std::chrono::steady_clock::now();
    const ChildOutcome outcome = run({.program = c.program,
                                      .arguments = c.arguments,
                                      .max_output = c.max_output,
                                      .time_limit = c.time_limit});
    // Catches a limit that is not enforced: the sleep would last 600 seconds, and yes would run
    // until its limit of 60.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.status, c.status);
    if (c.output != nullptr)
      EXPECT_EQ(text_of(outcome.output), c.output);
    else
      EXPECT_EQ(outcome.output.size(), c.max_output);
  }
}

// The child must not inherit what this process changed for itself: ignored or blocked signals (a
// renderer that ignores SIGXCPU would outlive its CPU limit) and descriptors left open on exec.
TEST(ChildProcess, StartsClean) {
  struct sigaction ignore {
  }, previous{};
  // Ignored signals and the signal mask both survive exec, unlike handlers, so the child has them
  // unless they are reset before the program starts.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXCPU, &ignore, &previous), 0);
  sigset_t blocked, old;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &old), 0);
  const int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
  ASSERT_GE(leaked, 0);

  // cat is started without a shell in between, so /proc/self/status describes the very process
  // that run_child made.
  const ChildOutcome status = run({.program = "/usr/bin/cat",
                                   .arguments = {"/proc/self/status"},
                                   .max_output = 1 << 16,
                                   .time_limit = 60s});
  // An inherited descriptor would add a line to this listing, whatever its number.
  const ChildOutcome descriptors =
      run({.program = "/usr/bin/ls", .arguments = {"/proc/self/fd"}, .max_output = 4096, .time_limit = 60s});
  ::close(leaked);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::sigaction(SIGXCPU, &previous, nullptr);
  // This process's own signals and descriptors are restored by now, so a failing check below
  // leaves nothing changed for later tests.
  const std::string text = text_of(status.output);
  // Signals 1 to 31; the C library keeps the real-time signals above them for itself.
  const auto standard_signals = [&](const char* field) {
    // The field name with its leading newline and colon is 8 characters and a tab follows, so the
    // hex digits start at 9. Signal n is bit n - 1: a blocked SIGTERM (15) would show as 0x4000. A
    // missing field gives all ones, so the check fails instead of passing unnoticed.
    const std::size_t at = text.find(field);
    return at == std::string::npos ? ~0ull
                                   : std::stoull(text.substr(at + 9, 17), nullptr, 16) & 0x7fffffffull;
  };
  EXPECT_EQ(standard_signals("\nSigBlk:"), 0u) << text;
  EXPECT_EQ(standard_signals("\nSigIgn:"), 0u) << text;
  // ls itself holds 3 while it reads the folder.
  EXPECT_EQ(text_of(descriptors.output), "0\n1\n2\n3\n");
}

// A cancel ends the child within one interval, whether the flag comes while it runs or was set before
// it started, and leaves no child behind unreaped.
TEST(ChildProcess, CancelKillsAndReapsTheChild) {
  for (const bool set_before : {false, true}) {
    SCOPED_TRACE(set_before ? "set before the start" : "set while running");
    std::atomic<bool> cancel = set_before;
    std::thread canceller([&] {
      if (set_before) return;
      // Gives the child time to be running when the flag is set.
      std::this_thread::sleep_for(200ms);
      cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    const ChildOutcome outcome = run({.program = "/bin/sleep",
                                      .arguments = {"600"},
                                      .max_output = 100,
                                      .time_limit = 60s,
                                      .cancel = &cancel});
    canceller.join();
    // Well below the 60-second limit, so the child cannot have been ended by that instead.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(outcome.end, End::cancelled);
    int status = 0;
    errno = 0;
    // With WNOHANG, waitpid returns 0 for a child still running and its pid for one that ended
    // unreaped. Only with no child left does it return -1 with ECHILD.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }
}

// An unset flag changes nothing: the child runs to its end.
TEST(ChildProcess, AnUnsetCancelLetsTheChildFinish) {
  // The child sleeps for 200 ms, about twenty of the 10 ms intervals, so the unset flag is there
  // through many of them before the output comes.
  std::atomic<bool> cancel = false;
  const ChildOutcome outcome = run({.program = "/bin/sh",
                                    .arguments = {"-c", "sleep 0.2; printf done"},
                                    .max_output = 100,
                                    .time_limit = 60s,
                                    .cancel = &cancel,
                                    .cancel_interval = 10ms});
  EXPECT_EQ(outcome.end, End::exited);
  EXPECT_EQ(text_of(outcome.output), "done");
}

// Calls run_child directly, because run would record the expected refusal as a failure. A missing
// program has to come back as an error of the call, not as the exit status of a child.
TEST(ChildProcess, RefusesProgramsItCannotStart) {
  // Without the leading slash the path would depend on the current folder, so it is refused for
  // its form, whether or not such a file exists.
  const auto relative = run_child({.program = "usr/bin/cat", .max_output = 1, .time_limit = 1s});
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error().code, std::errc::invalid_argument);
  const auto missing = run_child({.program = "/nonexistent/program", .max_output = 1, .time_limit = 1s});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_not_found());
}

}  // namespace
}  // namespace lv_base
