#pragma once
// The recorder as a child process. It is started with the parent-death signal set, from one thread
// that lives as long as this process: Linux sends that signal when the thread that forked the child
// ends, not the process, and a take's workers come and go. So a crashed Lorvane never leaves a
// recorder grabbing the screen. It is ended with SIGINT (kill(2)), on which ffmpeg closes its movie.

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lv_base/io_error.hpp"

namespace lv_record {

class RecorderProcess {
 public:
  // Standard input and output are the null device; standard error goes to `error_fd` (kept open by
  // the caller until this returns). `environment` ("NAME=value") is added to this process's own.
  static std::expected<RecorderProcess, lv_base::IoError> start(const std::filesystem::path& program,
                                                                const std::vector<std::string>& arguments,
                                                                int error_fd,
                                                                const std::vector<std::string>& environment = {});

  RecorderProcess(RecorderProcess&& other) noexcept;
  RecorderProcess& operator=(RecorderProcess&&) = delete;
  RecorderProcess(const RecorderProcess&) = delete;
  RecorderProcess& operator=(const RecorderProcess&) = delete;
  // Kills and reaps a child that still runs.
  ~RecorderProcess();

  pid_t pid() const { return pid_; }
  // Reaps it when it has ended; a failed check counts as ended.
  bool has_exited();
  void interrupt();
  // Waits, looking every `poll`, at most `limit`; true when it has ended.
  bool wait_for(std::chrono::milliseconds limit, std::chrono::milliseconds poll);
  void kill_and_wait();

 private:
  explicit RecorderProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_ = -1;
  bool ended_ = false;
};

}  // namespace lv_record
