#pragma once
// Runs one of our own helper programs as a child process: its input handed over whole, its output
// collected up to a cap, its wall-clock time bounded. The child is started from an absolute path with
// an argument vector (no shell, no PATH search), sees only standard input, output and error of ours,
// and starts with default signal handling whatever this process changed.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "lv_base/io_error.hpp"

namespace lv_base {

struct ChildRequest {
  std::filesystem::path program{};        // absolute
  std::vector<std::string> arguments{};   // after the program's own name
  std::span<const std::uint8_t> input{};  // the child's standard input, whole
  std::size_t max_output = 0;             // more output than this ends the child
  std::chrono::milliseconds time_limit{0};
  // When given, read every `cancel_interval` (and at once, before the first wait): once set, the child
  // is killed and the run ends as `cancelled`.
  const std::atomic<bool>* cancel = nullptr;
  std::chrono::milliseconds cancel_interval{50};
};

struct ChildOutcome {
  enum class End { exited, signalled, out_of_time, too_much_output, cancelled };
  End end = End::exited;
  int status = 0;  // the exit code, or the signal that ended it
  std::vector<std::uint8_t> output;
};

// Starts the child, waits for it to end or kills it when it runs past its time or its output cap, or
// when it is cancelled.
// `Io` errors when the child cannot be started or watched.
std::expected<ChildOutcome, IoError> run_child(const ChildRequest& request);

}  // namespace lv_base
