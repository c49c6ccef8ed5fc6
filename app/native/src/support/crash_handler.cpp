#include "support/crash_handler.hpp"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>
#include <string_view>

#include "support/capped_file.hpp"
#include "support/log_line.hpp"
#include "support/log_sink.hpp"

namespace lv_app_lib::support {
namespace {

constexpr std::array<int, 5> fatal_signals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int max_frames = 64;

// Filled once at install, before any handler can run; the handlers only read it.
struct CrashSetup {
  int folder_fd = -1;
  std::array<char, 512> header{};
  std::size_t header_size = 0;
  char process_name[17] = {};  // the name every thread inherits until it is given its own
  std::array<struct sigaction, fatal_signals.size()> previous{};
  std::terminate_handler previous_terminate = nullptr;
};
CrashSetup setup;
bool installed = false;

// The thread that writes the report; 0 while none does.
std::atomic<pid_t> reporter{0};

// Room to run the handler when the main thread's stack is what overflowed.
alignas(16) char alternate_stack[64 * 1024];

pid_t current_thread_id() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

std::string_view thread_name(char (&buffer)[17]) {
  if (current_thread_id() == ::getpid()) return "main";
  std::memset(buffer, 0, sizeof buffer);
  if (::prctl(PR_GET_NAME, buffer) != 0 || std::strcmp(buffer, setup.process_name) == 0) return "<unnamed>";
  return buffer;
}

struct Failure {
  std::string_view thread;
  std::string_view description;
  std::string_view message;  // empty when the failure carries none
  void* const* frames;
  int frame_count;
};

void write_report(int fd, const Failure& failure) {
  write_all(fd, {setup.header.data(), setup.header_size});
  write_all(fd, "\nthread '");
  write_all(fd, failure.thread);
  write_all(fd, "' ");
  write_all(fd, failure.description);
  if (!failure.message.empty()) {
    write_all(fd, ":\n");
    write_all(fd, failure.message);
  }
  write_all(fd, "\n\n");
  backtrace_symbols_fd(failure.frames, failure.frame_count, fd);
}

void write_log_record(int fd, const Failure& failure) {
  struct timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const Stamp stamp = utc_stamp(now.tv_sec);
  write_all(fd, {stamp.data(), stamp.size()});
  write_all(fd, "[lv_app_lib::support][ERROR] panic: ");
  write_report(fd, failure);
}

// Regular files only: a FIFO planted under the name must not take the report or block the writer.
int open_regular(const char* name, int flags) {
  const int fd = ::openat(setup.folder_fd, name, flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return -1;
  struct stat info{};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void report(std::string_view description, std::string_view message) {
  pid_t none = 0;
  const pid_t self = current_thread_id();
  if (!reporter.compare_exchange_strong(none, self)) {
    if (none == self) return;  // an uncaught exception already reported, now aborting
    for (;;) ::pause();        // another thread reports and then ends the process
  }
  void* frames[max_frames];
  const int frame_count = backtrace(frames, max_frames);
  char name_buffer[17];
  const Failure failure{thread_name(name_buffer), description, message, frames, frame_count};
  if (setup.folder_fd >= 0) {
    if (const int fd = open_regular(crash_file_name, O_WRONLY | O_CREAT | O_TRUNC); fd >= 0) {
      write_report(fd, failure);
      ::close(fd);
    }
    if (const int fd = open_regular(log_file_name, O_WRONLY | O_APPEND | O_CREAT); fd >= 0) {
      write_log_record(fd, failure);
      ::close(fd);
    }
  }
  write_log_record(STDOUT_FILENO, failure);
}

void on_fatal_signal(int signal) {
  char description[48] = "received signal SIG";
  const char* abbreviation = sigabbrev_np(signal);
  if (abbreviation != nullptr) {
    std::strncat(description, abbreviation, sizeof description - std::strlen(description) - 1);
  }
  report(description, {});
  for (std::size_t i = 0; i < fatal_signals.size(); ++i) {
    if (fatal_signals[i] == signal) ::sigaction(signal, &setup.previous[i], nullptr);
  }
  // Delivered once this handler returns, to the handler that was there before (by default: the end
  // of the process, with a core dump where the system keeps them).
  ::raise(signal);
}

[[noreturn]] void on_terminate() {
  std::string message;
  std::string_view description = "called terminate";
  if (std::exception_ptr current = std::current_exception()) {
    description = "panicked with an uncaught exception";
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
    }
  }
  report(description, message);
  if (setup.previous_terminate != nullptr) setup.previous_terminate();
  std::abort();
}

}  // namespace

void install_crash_handlers(const LogDir* folder, std::string header) {
  if (installed) return;
  installed = true;
  setup.folder_fd = folder != nullptr ? folder->fd : -1;
  setup.header_size = std::min(header.size(), setup.header.size());
  std::memcpy(setup.header.data(), header.data(), setup.header_size);
  ::prctl(PR_GET_NAME, setup.process_name);
  // The unwinder is loaded on the first backtrace, which allocates: do that now, not in a handler.
  void* warm_up[1];
  backtrace(warm_up, 1);
  stack_t alternate{};
  alternate.ss_sp = alternate_stack;
  alternate.ss_size = sizeof alternate_stack;
  ::sigaltstack(&alternate, nullptr);
  struct sigaction action{};
  action.sa_handler = &on_fatal_signal;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < fatal_signals.size(); ++i) ::sigaction(fatal_signals[i], &action, &setup.previous[i]);
  setup.previous_terminate = std::set_terminate(&on_terminate);
}

}  // namespace lv_app_lib::support
