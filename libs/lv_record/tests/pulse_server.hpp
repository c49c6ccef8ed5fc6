#pragma once
// A PulseAudio server of the test's own, in a private runtime folder: a null output "lvsink" (whose
// monitor is what the computer's sound is taken from), and a microphone "lvmic" that hears what is played
// into a second null output "lvmicsink". This process and its children reach it through PULSE_SERVER. Tests skip when it cannot be
// started, saying why.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lv_test/child_run.hpp"
#include "lv_test/scratch_dir.hpp"

namespace lv_record::test_support {

class PulseServer {
 public:
  PulseServer() {
    const std::filesystem::path program = "/usr/bin/pulseaudio";
    if (!std::filesystem::exists(program)) {
      why_not_ = "no PulseAudio server program at /usr/bin/pulseaudio";
      return;
    }
    socket_ = dir_ / "native";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
      ::setenv("HOME", dir_.path().c_str(), 1);
      const std::string log = (dir_ / "server.log").string();
      const std::string native = "module-native-protocol-unix auth-anonymous=1 socket=" + socket_.string();
      std::vector<const char*> argv = {program.c_str(), "--daemonize=no", "-n", "--exit-idle-time=-1",
                                       "--disable-shm=yes", "--log-target=stderr", "-L", native.c_str(),
                                       "-L", "module-null-sink sink_name=lvsink", "-L",
                                       "module-null-sink sink_name=lvmicsink", "-L",
                                       "module-remap-source master=lvmicsink.monitor source_name=lvmic", nullptr};
      const int quiet = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (quiet >= 0) ::dup2(quiet, 2);
      ::execv(argv[0], const_cast<char* const*>(argv.data()));
      ::_exit(127);
    }
    for (int i = 0; i < 100 && !std::filesystem::exists(socket_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!std::filesystem::exists(socket_)) {
      why_not_ = "the PulseAudio server did not start";
      return;
    }
    previous_ = std::getenv("PULSE_SERVER") ? std::optional<std::string>(std::getenv("PULSE_SERVER")) : std::nullopt;
    ::setenv("PULSE_SERVER", address().c_str(), 1);
    // The socket shows before the modules are loaded.
    for (int i = 0; i < 100 && pactl({"list", "short", "sources"}).find("lvmic") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  ~PulseServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status;
      ::waitpid(pid_, &status, 0);
    }
    if (previous_) ::setenv("PULSE_SERVER", previous_->c_str(), 1);
    else ::unsetenv("PULSE_SERVER");
  }

  // Empty when the server runs.
  const std::string& why_not() const { return why_not_; }
  std::string address() const { return "unix:" + socket_.string(); }

  static std::string pactl(std::vector<std::string> words) {
    words.insert(words.begin(), "/usr/bin/pactl");
    return lv_test::run_child(words, std::chrono::seconds(10)).output;
  }

  // Plays `raw` (s16le, 48 kHz, stereo) into `sink`, from a child that the caller waits for.
  static pid_t play(const std::filesystem::path& raw, const std::string& sink = "lvsink") {
    const std::string device = "--device=" + sink;
    const pid_t pid = ::fork();
    if (pid == 0) {
      const char* argv[] = {"/usr/bin/pacat", "--raw", "--format=s16le", "--rate=48000", "--channels=2",
                            device.c_str(), "--latency-msec=200", raw.c_str(), nullptr};
      ::execv(argv[0], const_cast<char* const*>(argv));
      ::_exit(127);
    }
    return pid;
  }

 private:
  lv_test::ScratchDir dir_;
  std::filesystem::path socket_;
  pid_t pid_ = -1;
  std::string why_not_;
  std::optional<std::string> previous_;
};

}  // namespace lv_record::test_support
