/*
 * Runs a program to its end with given input, collects its standard output and stops it on
 * cancellation, on a time limit or on too much output. The input is written to a memory file
 * before the start; afterwards a single poll loop waits on both the output pipe and a descriptor
 * for the process. Once the child is started, each way out reaps it, so no zombie is left.
 * Standard error is left as the parent has it.
 */
#include "lv_base/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace lv_base {
namespace {

// Owns one descriptor and closes it once, which covers the early returns below. Copying is off
// because two owners would close the same number twice.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Reads errno, so it must come straight after the failed call.
std::unexpected<IoError> failure(std::string_view context) {
  return std::unexpected(IoError::from_errno(errno, context));
}

// The input goes through an anonymous memory file rather than a pipe, so that a child which never
// reads it cannot stall us, and no writer thread is needed beside the reader.
std::expected<int, IoError> input_file(std::span<const std::uint8_t> input) {
  const int fd = ::memfd_create("lv-child-input", MFD_CLOEXEC);
  if (fd < 0) return failure("child input");
  for (std::size_t done = 0; done < input.size();) {
    const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first, because close may overwrite errno.
      const int error = errno;
      ::close(fd);
      return std::unexpected(IoError::from_errno(error, "child input"));
    }
    done += std::size_t(n);
  }
  ::lseek(fd, 0, SEEK_SET);
  // The rewind is needed because the child's copy shares this file offset: without it the child
  // would start reading at the end of its input.
  return fd;
}

std::expected<pid_t, IoError> spawn(const ChildRequest& request, int input, int output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  // Descriptors another thread opened without close-on-exec must not leak into the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  // Ignored signals and the blocked mask survive an exec, so both are reset; otherwise the child
  // could inherit, for instance, an ignored SIGPIPE.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // The pointers refer to strings owned by `request`, which outlives the call; the casts only
  // satisfy the signature. The list must end in a null pointer.
  std::vector<char*> argv{const_cast<char*>(request.program.c_str())};
  for (const std::string& a : request.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The error number is the return value here, not errno.
  const int error = ::posix_spawn(&pid, request.program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return std::unexpected(IoError::from_errno(error, request.program.string()));
  return pid;
}

int reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Reads what is available now; false once the child closed its end.
bool read_available(int fd, std::vector<std::uint8_t>& output, std::size_t cap) {
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EAGAIN;
    if (n == 0) return false;
    // Keeps at most one byte beyond the cap, which marks the overrun while memory stays bounded.
    // With a cap of 10, 8 bytes held and 5 read, 3 are kept and the size becomes 11.
    const std::size_t keep = std::min(std::size_t(n), cap + 1 - std::min(output.size(), cap + 1));
    output.insert(output.end(), buffer, buffer + keep);
    if (output.size() > cap) return false;
  }
}

}  // namespace

std::expected<ChildOutcome, IoError> run_child(const ChildRequest& request) {
  if (!request.program.is_absolute())
    return std::unexpected(IoError::from_errno(EINVAL, "child program path is not absolute"));
  auto input_fd = input_file(request.input);
  if (!input_fd) return std::unexpected(std::move(input_fd.error()));
  Fd input(*input_fd);
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) return failure("child output");
  Fd from_child(pipe_ends[0]), to_parent(pipe_ends[1]);
  // The child's end is blocking: a child writing faster than we read simply waits.
  ::fcntl(to_parent.get(), F_SETFL, 0);

  auto pid = spawn(request, input.get(), to_parent.get());
  if (!pid) return std::unexpected(std::move(pid.error()));
  // While we held a write end ourselves, the pipe would never report its end.
  to_parent.reset();
  input.reset();
  // Called directly: glibc 2.36 declares pidfd_open without C linkage.
  Fd watch(int(::syscall(SYS_pidfd_open, *pid, 0)));
  if (watch.get() < 0) {
    const int error = errno;
    ::kill(*pid, SIGKILL);
    reap(*pid);
    return std::unexpected(IoError::from_errno(error, "child watch"));
  }

  ChildOutcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + request.time_limit;
  bool output_open = true, ended = false;
  while (!ended) {
    if (request.cancel != nullptr && request.cancel->load()) {
      outcome.end = ChildOutcome::End::cancelled;
      break;
    }
    // Rounded up, so that a remaining 0.3 ms waits 1 ms instead of counting as expired.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      outcome.end = ChildOutcome::End::out_of_time;
      break;
    }
    // A minute at most per turn keeps the value within poll's int; longer limits just go round
    // again. With a cancel flag the interval also bounds how late a cancellation is noticed.
    std::int64_t wait = std::min<std::int64_t>(left.count(), 60'000);
    if (request.cancel != nullptr) wait = std::min<std::int64_t>(wait, request.cancel_interval.count());
    pollfd watched[2] = {{watch.get(), POLLIN, 0}, {from_child.get(), POLLIN, 0}};
    // A closed pipe is left out, since its hang-up would make every poll return at once. After
    // EINTR both revents are still 0 and the loop simply repeats.
    const int ready = ::poll(watched, output_open ? 2 : 1, int(wait));
    if (ready < 0 && errno != EINTR) {
      const int error = errno;
      ::kill(*pid, SIGKILL);
      reap(*pid);
      return std::unexpected(IoError::from_errno(error, "child watch"));
    }
    if (output_open && watched[1].revents != 0)
      output_open = read_available(from_child.get(), outcome.output, request.max_output);
    if (outcome.output.size() > request.max_output) {
      outcome.end = ChildOutcome::End::too_much_output;
      break;
    }
    // Set after the output was handled, so a child that has ended is no longer reported as
    // cancelled or out of time.
    ended = watched[0].revents != 0;
  }
  // The child is not reaped yet, so its pid cannot have passed to another process.
  if (!ended) ::kill(*pid, SIGKILL);
  const int status = reap(*pid);
  // The pipe is read without blocking, so a grandchild that still holds its write end cannot keep
  // us here.
  if (ended) {
    // What the child wrote just before it ended is still in the pipe.
    if (output_open) read_available(from_child.get(), outcome.output, request.max_output);
    if (outcome.output.size() > request.max_output) {
      outcome.end = ChildOutcome::End::too_much_output;
    } else if (WIFSIGNALED(status)) {
      outcome.end = ChildOutcome::End::signalled;
      outcome.status = WTERMSIG(status);
    } else {
      outcome.status = WEXITSTATUS(status);
    }
  }
  // The partial output of a child we stopped is dropped; after an exit or a signal of its own it
  // is kept.
  if (outcome.end != ChildOutcome::End::exited && outcome.end != ChildOutcome::End::signalled)
    outcome.output.clear();
  return outcome;
}

}  // namespace lv_base
