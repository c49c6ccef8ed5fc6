#pragma once
// Runs a program of the test suite in a fresh process and reports what it cost. Memory and time
// bounds of decoding and drawing are measured this way: a child's peak resident size is its own,
// untouched by what the test process already holds, and a runaway input cannot take the test runner
// with it.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lv_test {

// The unit the memory bounds are written in.
inline constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

struct ChildRun {
  std::optional<int> exit_code;       // absent when the child ended by a signal or was killed
  bool timed_out = false;             // killed after the time allowed
  // The child's own peak resident size as it reported it at exit (the system's figure for a spawned
  // child also counts the memory of the test that started it); the largest value when it reported
  // none, so that no bound on memory passes for a child that did not say what it cost.
  std::uint64_t peak_rss_bytes = 0;
  // The child's resident size before its main ran: its code and libraries, which no work of it costs.
  // Bounds on what one piece of work may cost compare `work_peak_bytes()`; zero when not reported.
  std::uint64_t start_rss_bytes = 0;
  std::uint64_t work_peak_bytes() const { return peak_rss_bytes - std::min(start_rss_bytes, peak_rss_bytes); }
  std::chrono::milliseconds elapsed{0};
  std::string output;                 // what the child wrote to standard output
};

// Starts `argv` (argv[0] an absolute path), waits at most `timeout`, then kills it.
ChildRun run_child(const std::vector<std::string>& argv, std::chrono::milliseconds timeout);

// For the child: writes this process's resident size before main and its peak as the last lines of its
// standard output, which run_child takes off again. Meant to run at exit (std::atexit).
void report_own_peak();

// True when the tests run under AddressSanitizer, whose shadow memory blurs any bound on memory.
bool under_sanitizer();

}  // namespace lv_test
