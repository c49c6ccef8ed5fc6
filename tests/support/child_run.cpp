/*
 * Measures a child's cost through its own output. The child prints two labelled figures, start and
 * then peak, read from /proc/self/status; the parent runs it to its end, peels those lines off the
 * tail in reverse order and keeps the rest as output. Both sides share the label constants, so a
 * label and its parsing must change together.
 */
#include "lv_test/child_run.hpp"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <stdexcept>
#include <string_view>

#include "lv_base/child_process.hpp"

namespace lv_test {
namespace {

constexpr std::string_view kPeakLine = "lv-test-peak-bytes ";
constexpr std::string_view kStartLine = "lv-test-start-bytes ";
constexpr std::size_t kMaxOutput = 64 << 20;

// A line "Name: N kB" of /proc/self/status, in bytes; 0 when it cannot be read.
std::uint64_t own_status_bytes(const char* name) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  unsigned long long kib = 0;
  bool found = false;
  // The space before %llu also matches the tabs and padding of the file: "VmRSS:   2048 kB" gives
  // 2048, returned as 2097152 bytes.
  const std::string format = std::string(name) + ": %llu kB";
  while (!found && std::fgets(line, sizeof line, status) != nullptr)
    found = std::sscanf(line, format.c_str(), &kib) == 1;
  std::fclose(status);
  return found ? kib * 1024 : 0;
}

// Taken while the program starts, once its libraries are loaded and before its main runs.
const std::uint64_t kStartBytes = own_status_bytes("VmRSS");

// The number after the last line starting with `label`, which is cut from `output` with all after it.
std::optional<std::uint64_t> take_line(std::string& output, std::string_view label) {
  const std::size_t line = output.rfind(label);
  // A label in mid-line is no report: the output then stays uncut.
  if (line == std::string::npos || (line != 0 && output[line - 1] != '\n')) return std::nullopt;
  const std::uint64_t value = std::stoull(output.substr(line + label.size()));
  output.resize(line);
  return value;
}

}  // namespace

ChildRun run_child(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
  // at() throws std::out_of_range on an empty argv, before argv[0] is used below.
  const lv_base::ChildRequest request{.program = argv.at(0),
                                      .arguments = {argv.begin() + 1, argv.end()},
                                      .max_output = kMaxOutput,
                                      .time_limit = timeout};
  const auto start = std::chrono::steady_clock::now();
  auto outcome = lv_base::run_child(request);
  if (!outcome) throw std::runtime_error("cannot run " + argv[0] + ": " + outcome.error().message);
  ChildRun run;
  run.elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  run.timed_out = outcome->end == lv_base::ChildOutcome::End::out_of_time;
  if (outcome->end == lv_base::ChildOutcome::End::exited) run.exit_code = outcome->status;
  run.output.assign(outcome->output.begin(), outcome->output.end());
  // The peak goes first because it is printed last: cutting at the start line first would drop the
  // peak with it.
  run.peak_rss_bytes = take_line(run.output, kPeakLine).value_or(UINT64_MAX);
  if (run.peak_rss_bytes != UINT64_MAX) run.start_rss_bytes = take_line(run.output, kStartLine).value_or(0);
  return run;
}

void report_own_peak() {
  const std::uint64_t peak = own_status_bytes("VmHWM");
  // Printing a zero peak would satisfy any upper bound; with no line, run_child reports
  // UINT64_MAX.
  if (peak == 0) return;
  std::printf("%s%llu\n", kStartLine.data(), static_cast<unsigned long long>(kStartBytes));
  std::printf("%s%llu\n", kPeakLine.data(), static_cast<unsigned long long>(peak));
}

bool under_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return false;
#endif
}

}  // namespace lv_test
