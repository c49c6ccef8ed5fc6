#include "lv_test/child_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <charconv>
#include <stdexcept>

extern char** environ;

namespace lv_test {

namespace {

// What the child wrote on its peak channel, in bytes; absent when it wrote nothing readable.
std::optional<std::uint64_t> reported_peak(int fd) {
  std::string text;
  char buffer[64];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, std::size_t(n));
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

}  // namespace

ChildRun run_child(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
  int out[2], peak[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (::pipe2(peak, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, peak[1], kPeakChannel);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(peak[1]);
  if (spawned != 0) {
    ::close(out[0]);
    ::close(peak[0]);
    throw std::runtime_error("cannot start " + argv[0]);
  }

  ChildRun run;
  const auto deadline = start + timeout;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      run.timed_out = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the child closed its output: it is ending
    run.output.append(buffer, std::size_t(n));
  }
  ::close(out[0]);

  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // The system's figure starts from the memory of the process the child was started from (a spawn
  // shares the test's memory until the program is replaced), so the child's own count comes first.
  const auto own_peak = reported_peak(peak[0]);
  ::close(peak[0]);
  run.peak_rss_bytes = own_peak ? *own_peak : std::uint64_t(usage.ru_maxrss) * 1024;
  if (WIFEXITED(status) && !run.timed_out) run.exit_code = WEXITSTATUS(status);
  return run;
}

void report_own_peak() {
  struct stat channel {};
  if (::fstat(kPeakChannel, &channel) != 0 || !S_ISFIFO(channel.st_mode)) return;
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return;
  char line[256];
  unsigned long long kib = 0;
  bool found = false;
  while (!found && std::fgets(line, sizeof line, status) != nullptr)
    found = std::sscanf(line, "VmHWM: %llu kB", &kib) == 1;
  std::fclose(status);
  if (found) dprintf(kPeakChannel, "%llu", kib * 1024);
}

bool under_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return false;
#endif
}

}  // namespace lv_test
