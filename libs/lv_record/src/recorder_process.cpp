/*
 * Starts a program as a child process, then watches, interrupts, kills and reaps it. start()
 * builds everything the child needs and hands the fork to the one thread that makes them;
 * fork_recorder() sends a failed exec back through a pipe, so it comes out of start() as an error.
 * After that the pid and the ended flag are the whole state: once the child is reaped the flag is
 * set, and the pid is not signalled or waited for again, since the kernel may give the number to
 * another process.
 */
#include "recorder_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string_view>
#include <thread>

extern char** environ;

namespace lv_record {
namespace {

// Runs jobs on one thread that is never ended: the parent thread of every recorder.
class ForkThread {
 public:
  static ForkThread& instance() {
    static ForkThread* thread = new ForkThread();  // never destroyed: it must outlive every take
    return *thread;
  }

  // The queue holds only a reference to the task on the caller's stack, so run() blocks until the
  // job has its result. A job must not call run() itself: the thread would wait for its own queue.
  template <class F>
  auto run(F job) -> decltype(job()) {
    std::packaged_task<decltype(job())()> task(std::move(job));
    auto answer = task.get_future();
    {
      std::lock_guard lock(mutex_);
      jobs_.emplace_back([&task] { task(); });
    }
    wake_.notify_one();
    return answer.get();
  }

 private:
  ForkThread() {
    std::thread([this] {
      for (;;) {
        std::function<void()> job;
        {
          std::unique_lock lock(mutex_);
          wake_.wait(lock, [this] { return !jobs_.empty(); });
          job = std::move(jobs_.front());
          jobs_.pop_front();
        }
        // Run with the mutex released, so other callers can queue jobs meanwhile.
        job();
      }
    }).detach();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
};

struct Forked {
  pid_t pid = -1;
  int error = 0;
};

// Only async-signal-safe calls between fork and exec: this process has other threads.
Forked fork_recorder(const char* program, char* const* argv, char* const* envp, int null_fd, int error_fd) {
  int report[2];
  // Close-on-exec makes the read below tell the outcomes apart: a successful exec closes the write
  // end and the parent reads end of file, a failure writes its errno first.
  if (::pipe2(report, O_CLOEXEC) != 0) return {-1, errno};
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return {-1, error};
  }
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);  // the parent died before the signal was set
    // A blocked or ignored signal stays so across exec; without this reset a SIGINT could fail to
    // reach the recorder.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction fresh {};
    fresh.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) ::sigaction(s, &fresh, nullptr);
    if (::dup2(null_fd, 0) < 0 || ::dup2(null_fd, 1) < 0 || ::dup2(error_fd, 2) < 0) {
      const int error = errno;
      (void)!::write(report[1], &error, sizeof error);
      ::_exit(127);
    }
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(program, argv, envp);
    const int error = errno;
    (void)!::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  // This child is about to exit, so it is reaped here, where its pid is still known.
  if (got == ssize_t(sizeof error)) {
    int ignored;
    while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
    return {-1, error};
  }
  return {pid, 0};
}

}  // namespace

std::expected<RecorderProcess, lv_base::IoError> RecorderProcess::start(const std::filesystem::path& program,
                                                                        const std::vector<std::string>& arguments,
                                                                        int error_fd,
                                                                        const std::vector<std::string>& environment) {
  if (!program.is_absolute()) return std::unexpected(lv_base::IoError::from_errno(EINVAL, "not an absolute path"));
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) return std::unexpected(lv_base::IoError::from_errno(errno, "/dev/null"));
  std::vector<std::string> words;
  words.reserve(arguments.size() + 1);
  words.push_back(program.string());
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These point into `words`, which must not change from here to the exec.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Made before the fork: the child may only make async-signal-safe calls.
  // Ours replace this process's variables of the same names.
  std::vector<std::string> added = environment;
  std::vector<char*> envp;
  for (std::string& variable : added) envp.push_back(variable.data());
  auto replaced = [&](std::string_view variable) {
    return std::ranges::any_of(added, [&](const std::string& ours) {
      // The name keeps its '=': "DISPLAY=:1" replaces "DISPLAY=:0" but not "DISPLAYS=2". Each
      // entry needs a '=', as without one the name is empty and matches every variable.
      const std::string_view name = std::string_view(ours).substr(0, ours.find('=') + 1);
      return variable.starts_with(name);
    });
  };
  for (char** variable = environ; *variable; ++variable)
    if (!replaced(*variable)) envp.push_back(*variable);
  envp.push_back(nullptr);
  const std::string path = program.string();
  const Forked forked = ForkThread::instance().run(
      [&] { return fork_recorder(path.c_str(), argv.data(), envp.data(), null_fd, error_fd); });
  ::close(null_fd);
  if (forked.pid < 0) return std::unexpected(lv_base::IoError::from_errno(forked.error));
  return RecorderProcess(forked.pid);
}

RecorderProcess::RecorderProcess(RecorderProcess&& other) noexcept : pid_(other.pid_), ended_(other.ended_) {
  // The moved-from object must not kill the child in its destructor.
  other.pid_ = -1;
}

RecorderProcess::~RecorderProcess() {
  if (pid_ > 0 && !ended_) kill_and_wait();
}

bool RecorderProcess::has_exited() {
  if (ended_ || pid_ <= 0) return true;
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(pid_, &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return false;
  ended_ = true;  // reaped, or it cannot be watched any more
  return true;
}

void RecorderProcess::interrupt() {
  if (!has_exited()) ::kill(pid_, SIGINT);
}

// The child is checked before the deadline, so a zero limit still looks once. The wait can overrun
// by one poll: with a limit of 100 ms and a poll of 30 ms it looks at about 0, 30, 60, 90 and 120
// ms, then gives up.
bool RecorderProcess::wait_for(std::chrono::milliseconds limit, std::chrono::milliseconds poll) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!has_exited()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(poll);
  }
  return true;
}

void RecorderProcess::kill_and_wait() {
  if (has_exited()) return;
  ::kill(pid_, SIGKILL);
  int status;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  ended_ = true;
}

}  // namespace lv_record
