/*
 * Starts programs with their standard streams on pipes or /dev/null, exchanges bytes with them
 * under time limits, and reaps them. Starting yields a handle holding the process id, our pipe
 * ends and a descriptor that turns readable when the process ends; destroying the handle of a
 * child not yet reaped kills it and waits. Callers can stream through the pipes with the write and
 * read helpers, or leave a whole run to the collecting function, whose single poll loop watches
 * the process and both output pipes together.
 */
#include "child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

extern char** environ;

namespace lv_media {
namespace {

// Marks the descriptor as gone, so closing twice does nothing instead of hitting a number that has
// been given out again.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

struct PipeEnds {
  int ours = -1;
  int theirs = -1;
};

// pipe2 gives the reading end first, so ours is the second for the child's input and the first for
// its output. Close-on-exec keeps both ends out of other programs started at the same time.
std::expected<PipeEnds, lv_base::IoError> make_pipe(bool child_reads) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(lv_base::IoError::from_errno(errno, "pipe"));
  return child_reads ? PipeEnds{ends[1], ends[0]} : PipeEnds{ends[0], ends[1]};
}

// Gives 0 when the limit passes and -1 on an error. A negative limit becomes 0, since poll would
// take it as waiting forever; the upper bound keeps the value within an int.
int poll_one(int fd, short events, std::chrono::milliseconds limit) {
  pollfd watched{fd, events, 0};
  for (;;) {
    const int ready = ::poll(&watched, 1, int(std::clamp<std::int64_t>(limit.count(), 0, 1 << 30)));
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

// -1 stands for a file that cannot be looked at, so its first appearance counts as a change of
// size, even when it is empty.
std::int64_t size_on_disk(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? std::int64_t(status.st_size) : -1;
}

}  // namespace

std::expected<Child, lv_base::IoError> Child::start(const std::filesystem::path& program,
                                                    const std::vector<std::string>& arguments, ChildPipes pipes) {
  // posix_spawn does not search PATH, and a relative path would depend on the current directory.
  if (!program.is_absolute())
    return std::unexpected(lv_base::IoError::from_errno(EINVAL, "the program path is not absolute"));
  Child child;
  PipeEnds ends[3];
  const bool wanted[3] = {pipes.input, pipes.output, pipes.error};
  // Closes whatever ends are open so far; those never made are -1 and are skipped.
  auto release = [&] {
    for (PipeEnds& e : ends) {
      close_fd(e.ours);
      close_fd(e.theirs);
    }
  };
  for (int i = 0; i < 3; ++i) {
    if (!wanted[i]) continue;
    auto made = make_pipe(i == 0);
    if (!made) {
      release();
      return std::unexpected(std::move(made.error()));
    }
    ends[i] = *made;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int i = 0; i < 3; ++i) {
    // The copy made on 0, 1 or 2 loses the close-on-exec flag and so survives into the program. A
    // stream that is not wanted goes to /dev/null, so the child shares none of ours.
    if (wanted[i])
      posix_spawn_file_actions_adddup2(&actions, ends[i].theirs, i);
    else
      posix_spawn_file_actions_addopen(&actions, i, "/dev/null", i == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  // Closes everything from 3 up in the child, also descriptors opened elsewhere without
  // close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  // The child starts with default signal handling and no blocked signal, whatever this thread set.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // By custom the first argument is the program itself, and a null pointer ends the list. The
  // pointers refer to the caller's strings, which outlive the call.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // posix_spawn returns its error number instead of setting errno.
  const int error = ::posix_spawn(&child.pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copies now. Were ours left open, reading its output would never meet the
  // end, and writing to a child that has gone would not fail.
  for (PipeEnds& e : ends) close_fd(e.theirs);
  if (error != 0) {
    release();
    child.pid_ = -1;
    return std::unexpected(lv_base::IoError::from_errno(error, program.string()));
  }
  // Our end of the input never blocks: a write then takes what fits, and a child that stops reading
  // is noticed by the wait for room instead of holding the write forever.
  if (ends[0].ours >= 0) ::fcntl(ends[0].ours, F_SETFL, O_NONBLOCK);
  // From here the handle owns the pipes, so the cleanup after a failed watch closes them too.
  child.input_ = ends[0].ours;
  child.output_ = ends[1].ours;
  child.error_ = ends[2].ours;
  // Called directly: glibc 2.36 declares pidfd_open without C linkage.
  child.watch_ = int(::syscall(SYS_pidfd_open, child.pid_, 0));
  if (child.watch_ < 0) {
    // Saved before the cleanup, whose system calls may change errno.
    const int watch_error = errno;
    child.kill_and_wait();
    return std::unexpected(lv_base::IoError::from_errno(watch_error, "child watch"));
  }
  return child;
}

// The source is left with -1 everywhere, so its destructor neither kills the child nor closes a
// descriptor now held here.
Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      input_(std::exchange(other.input_, -1)),
      output_(std::exchange(other.output_, -1)),
      error_(std::exchange(other.error_, -1)),
      watch_(std::exchange(other.watch_, -1)),
      status_(other.status_) {}

Child::~Child() {
  if (pid_ > 0) kill_and_wait();
  close_fd(input_);
  close_fd(output_);
  close_fd(error_);
  close_fd(watch_);
}

// Closing our end is how the child learns that its input is complete.
void Child::close_input() { close_fd(input_); }

// Gives the raw wait status, or nothing while the child still runs at the limit. The status is
// kept because a process can be reaped only once; later calls return it without waiting.
std::optional<int> Child::wait_for(std::chrono::milliseconds limit) {
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  // The watch is readable only after the process has ended, so the waitpid below does not block. A
  // limit of 0 merely asks.
  if (watch_ >= 0 && poll_one(watch_, POLLIN, limit) <= 0) return std::nullopt;
  int status = 0;
  pid_t reaped;
  while ((reaped = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  status_ = status;
  return status_;
}

// Does nothing once a status is known: the process id may by then belong to another process.
void Child::kill_and_wait() {
  if (pid_ <= 0 || status_) return;
  ::kill(pid_, SIGKILL);
  // Killed, it ends at once; the pipes are closed first so that it cannot sit in a write.
  close_fd(input_);
  close_fd(output_);
  close_fd(error_);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  status_ = status;
}

// `stall` limits each wait for room in the pipe, not the whole write, so a slow child that keeps
// reading is never cut off.
std::expected<void, lv_base::IoError> write_to_child(int fd, std::span<const std::uint8_t> bytes,
                                                     std::chrono::milliseconds stall) {
  // SIGPIPE is held back for this thread only while it writes, and one it raised is taken off again:
  // the rest of the program keeps its own signal handling.
  sigset_t pipe_signal, before;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  const bool was_blocked = sigismember(&before, SIGPIPE) == 1;
  int failure = 0;
  for (std::size_t done = 0; done < bytes.size() && failure == 0;) {
    const int ready = poll_one(fd, POLLOUT, stall);
    if (ready == 0) {
      failure = ETIMEDOUT;
      break;
    }
    // Takes what fits, at most 1 MiB, and goes round for the rest. EAGAIN means the room was gone
    // again, so it returns to the wait.
    const ssize_t n = ::write(fd, bytes.data() + done, std::min<std::size_t>(bytes.size() - done, 1 << 20));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) failure = errno;
    else done += std::size_t(n);
  }
  // The signal must be taken off before the mask is restored, or it would be delivered then and by
  // default end this program. If the caller had it blocked already, it is left pending.
  if (failure == EPIPE && !was_blocked) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  if (!was_blocked) pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (failure != 0) return std::unexpected(lv_base::IoError::from_errno(failure));
  return {};
}

// Fills `into` completely unless the stream ends first: asked for 100 bytes, a child that writes
// 60 and closes gives 60. As in writing, the limit applies to each wait.
std::expected<std::size_t, lv_base::IoError> read_from_child(int fd, std::span<std::uint8_t> into,
                                                             std::chrono::milliseconds stall) {
  std::size_t done = 0;
  while (done < into.size()) {
    if (poll_one(fd, POLLIN, stall) == 0) return std::unexpected(lv_base::IoError::from_errno(ETIMEDOUT));
    const ssize_t n = ::read(fd, into.data() + done, into.size() - done);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return std::unexpected(lv_base::IoError::from_errno(errno));
    if (n == 0) break;
    done += std::size_t(n);
  }
  return done;
}

// Keeps only the last keep_ bytes. With a limit of 10, adding 5 bytes to 8 makes 13 and drops the
// first 3; a piece of 10 or more replaces the text by its own end.
void Tail::add(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= keep_) {
    text_.assign(reinterpret_cast<const char*>(bytes.data() + bytes.size() - keep_), keep_);
    return;
  }
  text_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text_.size() > keep_) text_.erase(0, text_.size() - keep_);
}

// Runs a program to its end, gathering its output if asked and the tail of its error stream.
// Without a progress file the limit covers the whole run; with one it is the longest time allowed
// without a sign of life.
std::expected<RunResult, lv_base::IoError> run_collected(const std::filesystem::path& program,
                                                         const std::vector<std::string>& arguments,
                                                         bool collect_output, const RunLimits& limits) {
  auto started = Child::start(program, arguments, {.input = false, .output = collect_output, .error = true});
  if (!started) return std::unexpected(std::move(started.error()));
  Child& child = *started;
  RunResult result;
  Tail error_tail;
  // Copies for the loop only: -1 marks a stream as finished and makes poll skip it, while the
  // child's handle still owns and closes the descriptor.
  int open_streams[2] = {child.output(), child.error()};
  std::int64_t watched_size = -1;
  auto last_activity = std::chrono::steady_clock::now();
  bool ended = false, child_ended = false;
  std::uint8_t buffer[65536];
  while (!ended) {
    const auto now = std::chrono::steady_clock::now();
    if (limits.progress_file) {
      const std::int64_t size = size_on_disk(*limits.progress_file);
      if (size != watched_size) {
        watched_size = size;
        last_activity = now;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(last_activity + limits.limit - now);
    if (left.count() <= 0) {
      result.end = RunResult::End::out_of_time;
      break;
    }
    // Once the child has ended its watch stays readable: it is left out, or the wait would spin while a
    // child of the child still holds the pipes open.
    pollfd watched[3] = {
        {child_ended ? -1 : child.watch(), POLLIN, 0}, {open_streams[0], POLLIN, 0}, {open_streams[1], POLLIN, 0}};
    // With a progress file the wait is cut to half a second so that its size is looked at again; a
    // file's growth does not wake poll.
    const int wait = int(std::min<std::int64_t>(left.count(), limits.progress_file ? 500 : 60'000));
    if (::poll(watched, 3, wait) < 0 && errno != EINTR)
      return std::unexpected(lv_base::IoError::from_errno(errno, "child watch"));
    for (int i = 0; i < 2; ++i) {
      // Any event counts, a hang-up included: the read then returns what is left, or 0 at the end.
      if (open_streams[i] < 0 || watched[i + 1].revents == 0) continue;
      const ssize_t n = ::read(open_streams[i], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        open_streams[i] = -1;
        continue;
      }
      if (i == 0) {
        result.output.insert(result.output.end(), buffer, buffer + n);
      } else {
        error_tail.add({buffer, std::size_t(n)});
        // Messages on the error stream also prove the child alive, but only where the limit
        // measures silence.
        if (limits.progress_file) last_activity = std::chrono::steady_clock::now();
      }
    }
    // Tested after each round, so the output may pass the limit by at most one buffer before the
    // child is stopped.
    if (result.output.size() > limits.max_output) {
      result.end = RunResult::End::too_much_output;
      break;
    }
    // The child has ended once its watch is readable, but what it wrote just before may still wait in
    // the pipes: those are read to their end first.
    child_ended = child_ended || watched[0].revents != 0;
    ended = child_ended && open_streams[0] < 0 && open_streams[1] < 0;
  }
  // A run that was stopped gives no partial output, but the error tail is still handed back.
  if (!ended) {
    child.kill_and_wait();
    result.output.clear();
  }
  // No waiting is needed: either the watch has reported the end, or the killing has already stored
  // the status.
  const std::optional<int> status = child.wait_for(std::chrono::milliseconds(0));
  // A child killed here keeps the reason set in the loop; otherwise its own SIGKILL would be
  // reported as the cause.
  if (ended && status) {
    if (WIFSIGNALED(*status)) {
      result.end = RunResult::End::signalled;
      result.status = WTERMSIG(*status);
    } else {
      result.status = WEXITSTATUS(*status);
    }
  }
  result.error_tail = error_tail.text();
  return result;
}

}  // namespace lv_media
