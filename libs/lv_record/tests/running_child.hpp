#pragma once
// A program that runs beside a test or a benchmark until it is stopped, and whose standard output is
// read: the test pattern says "ready" once it is drawn, Xvfb its display number.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace lv_record::test_support {

class RunningChild {
 public:
  explicit RunningChild(const std::vector<std::string>& words) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      std::vector<char*> argv;
      for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    output_ = out[0];
  }
  // Killed, unless it was stopped.
  ~RunningChild() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status;
      ::waitpid(pid_, &status, 0);
    }
    if (output_ >= 0) ::close(output_);
  }
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;

  // Sends `signal` and waits for the end (SIGINT lets the ffmpeg program close its movie).
  void stop(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    int status;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  // The next line it writes, without its end; what there is when it ends first.
  std::string line() const {
    std::string text;
    char c;
    while (::read(output_, &c, 1) == 1 && c != '\n') text += c;
    return text;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

}  // namespace lv_record::test_support
