#pragma once
// Runs a program of the test suite in a fresh process and reports what it cost. Memory and time
// bounds of decoding and drawing are measured this way: a child's peak resident size is its own,
// untouched by what the test process already holds, and a runaway input cannot take the test runner
// with it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lv_test {

struct ChildRun {
  std::optional<int> exit_code;       // absent when the child ended by a signal or was killed
  bool timed_out = false;             // killed after the time allowed
  std::uint64_t peak_rss_bytes = 0;   // the child's peak resident size, its own report first
  std::chrono::milliseconds elapsed{0};
  std::string output;                 // what the child wrote to standard output
};

// A child may write its own peak resident size in bytes, as decimal text, on this descriptor before it
// ends; the figure the system keeps for a child also counts the memory of the test that started it.
constexpr int kPeakChannel = 3;

// Starts `argv` (argv[0] an absolute path), waits at most `timeout`, then kills it.
ChildRun run_child(const std::vector<std::string>& argv, std::chrono::milliseconds timeout);

// For the child: writes this process's peak resident size on kPeakChannel when the process that
// started it opened that channel. Meant to run at exit (std::atexit).
void report_own_peak();

// True when the tests run under AddressSanitizer, whose shadow memory blurs any bound on memory.
bool under_sanitizer();

}  // namespace lv_test
