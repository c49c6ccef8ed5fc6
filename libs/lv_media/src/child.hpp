#pragma once
// The ffmpeg program as a child process: started from an absolute path with an argument vector, its
// standard streams either the null device or pipes that we hold, and never left behind: whatever way
// the owner goes, the destructor kills and reaps a child that is still running.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lv_base/io_error.hpp"

namespace lv_media {

struct ChildPipes {
  bool input = false;
  bool output = false;
  bool error = false;
};

class Child {
 public:
  static std::expected<Child, lv_base::IoError> start(const std::filesystem::path& program,
                                                      const std::vector<std::string>& arguments,
                                                      ChildPipes pipes);

  Child(Child&& other) noexcept;
  Child& operator=(Child&&) = delete;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  // Our ends of the pipes, -1 for a stream that goes to the null device (or was closed).
  int input() const { return input_; }
  int output() const { return output_; }
  int error() const { return error_; }
  // Readable once the child has ended.
  int watch() const { return watch_; }
  pid_t pid() const { return pid_; }

  void close_input();
  // Hands our end of the error pipe to the caller, who reads and closes it (on a thread of its own).
  int take_error() { return std::exchange(error_, -1); }
  // The wait status once the child has ended, waiting at most `limit`; none while it still runs.
  std::optional<int> wait_for(std::chrono::milliseconds limit);
  void kill_and_wait();

 private:
  Child() = default;

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int error_ = -1;
  int watch_ = -1;
  std::optional<int> status_;
};

// Writes all of `bytes` to a child's input. A child that has gone comes back as the error EPIPE rather
// than a signal that would end this process; a child that takes nothing for `stall` is an error too.
std::expected<void, lv_base::IoError> write_to_child(int fd, std::span<const std::uint8_t> bytes,
                                                     std::chrono::milliseconds stall);

// Fills `into` from a child's output: the count is short only where the output ended. A child that
// sends nothing for `stall` is an error (ETIMEDOUT).
std::expected<std::size_t, lv_base::IoError> read_from_child(int fd, std::span<std::uint8_t> into,
                                                             std::chrono::milliseconds stall);

// The last bytes a stream carried, so that a child printing without end costs a bounded amount.
class Tail {
 public:
  explicit Tail(std::size_t keep = 256 * 1024) : keep_(keep) {}
  void add(std::span<const std::uint8_t> bytes);
  const std::string& text() const { return text_; }

 private:
  std::size_t keep_;
  std::string text_;
};

struct RunLimits {
  // How long the run may go on; with `progress_file`, how long it may go on without that file growing
  // and without a word on its error output.
  std::chrono::milliseconds limit{std::chrono::seconds(30)};
  std::size_t max_output = 1 << 20;
  std::optional<std::filesystem::path> progress_file{};
};

struct RunResult {
  enum class End { exited, signalled, out_of_time, too_much_output };
  End end = End::exited;
  int status = 0;  // the exit code, or the signal
  std::vector<std::uint8_t> output;
  std::string error_tail;

  bool succeeded() const { return end == End::exited && status == 0; }
};

// Runs the child with its input on the null device, its error output collected (the tail of it) and
// its standard output collected when `collect_output` is set (else the null device).
std::expected<RunResult, lv_base::IoError> run_collected(const std::filesystem::path& program,
                                                         const std::vector<std::string>& arguments,
                                                         bool collect_output, const RunLimits& limits);

}  // namespace lv_media
