#pragma once
// Runs a program of the test suite in a fresh process and reports what it cost. Memory and time
// bounds of decoding are measured this way: a child's peak resident size is its own, untouched by
// what the test process already holds, and a runaway input cannot take the test runner with it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lv_engine::test {

struct ChildRun {
  std::optional<int> exit_code;  // absent when the child ended by a signal or was killed
  bool timed_out = false;        // killed after the time allowed
  // The child's maximum resident set size: what it reports of its own memory on descriptor 3 when
  // it does (the decode probe does), otherwise what the system counted, which on Linux includes the
  // peak of the parent up to the start of the child.
  std::uint64_t peak_rss_bytes = 0;
  std::chrono::milliseconds elapsed{0};
  std::string output;  // what the child wrote to standard output
};

// Starts `argv` (argv[0] an absolute path), waits at most `timeout`, then kills it.
ChildRun run_child(const std::vector<std::string>& argv, std::chrono::milliseconds timeout);

// The descriptor on which a child may write its own peak resident size, in kilobytes, as text.
constexpr int kPeakDescriptor = 3;

// The decode probe built beside the tests: "decode FILE" prints "W H" of decode_file's picture or
// "error: TEXT"; "thumbnail FILE SIDE" does the same for a thumbnail's size in bytes.
std::vector<std::string> decode_probe(std::vector<std::string> args);

// True when the tests run under AddressSanitizer, whose shadow memory blurs any bound on memory.
bool under_sanitizer();

}  // namespace lv_engine::test
