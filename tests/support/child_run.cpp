#include "lv_test/child_run.hpp"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "lv_base/child_process.hpp"

namespace lv_test {
namespace {

constexpr std::string_view kPeakLine = "lv-test-peak-bytes ";
constexpr std::size_t kMaxOutput = 64 << 20;

}  // namespace

ChildRun run_child(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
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
  run.peak_rss_bytes = UINT64_MAX;
  const std::size_t line = run.output.rfind(kPeakLine);
  if (line != std::string::npos && (line == 0 || run.output[line - 1] == '\n')) {
    run.peak_rss_bytes = std::stoull(run.output.substr(line + kPeakLine.size()));
    run.output.resize(line);
  }
  return run;
}

void report_own_peak() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return;
  char line[256];
  unsigned long long kib = 0;
  bool found = false;
  while (!found && std::fgets(line, sizeof line, status) != nullptr)
    found = std::sscanf(line, "VmHWM: %llu kB", &kib) == 1;
  std::fclose(status);
  if (found) std::printf("%s%llu\n", kPeakLine.data(), kib * 1024);
}

bool under_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return false;
#endif
}

}  // namespace lv_test
