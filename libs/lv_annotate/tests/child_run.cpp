/*
 * Runs a program with its standard output sent into a pipe, gathers that output until the pipe
 * ends or the deadline passes, then reaps the child and reports how it ended. The deadline counts
 * from just before the spawn, and passing it kills the child.
 */
#include "child_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace lv_annotate::raster::testing {

ChildRun run_child(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
  int out[2];
  // Close-on-exec keeps both pipe ends out of the child except for the copy made onto its standard
  // output. The parent closes its own write end after the spawn, since otherwise the read below
  // would never see the end.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    throw std::runtime_error("cannot start " + argv[0]);
  }

  ChildRun run;
  // The wait is recomputed on each round, so a child that keeps writing gains no extra time.
  const auto deadline = start + timeout;
  char buffer[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      run.timed_out = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready <= 0) continue;  // interrupted, or nothing yet: the deadline is checked again
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the child closed its output: it is ending
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // A child killed at the deadline or ended by a signal leaves the exit code absent.
  if (WIFEXITED(status) && !run.timed_out) run.exit_code = WEXITSTATUS(status);
  return run;
}

bool under_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return false;
#endif
}

}  // namespace lv_annotate::raster::testing
