#pragma once
// Runs a program of the test suite in a fresh process, with a time limit: a runaway input cannot take
// the test runner with it, and the child can report its own peak memory untouched by what the test
// process holds. (The resident peak that wait4 reports is no use for that: a child started with vfork
// inherits its parent's peak until exec.)

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lv_annotate::raster::testing {

struct ChildRun {
  std::optional<int> exit_code;  // absent when the child ended by a signal or was killed
  bool timed_out = false;        // killed after the time allowed
  std::chrono::milliseconds elapsed{0};
  std::string output;  // what the child wrote to standard output
};

// Starts `argv` (argv[0] an absolute path), waits at most `timeout`, then kills it.
ChildRun run_child(const std::vector<std::string>& argv, std::chrono::milliseconds timeout);

// True when the tests run under AddressSanitizer, whose shadow memory blurs any bound on memory.
bool under_sanitizer();

}  // namespace lv_annotate::raster::testing
