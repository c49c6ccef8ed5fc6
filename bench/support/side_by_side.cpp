/*
 * Times two callables in turn, the reference first in each iteration, and reports medians so that
 * a single slow run shifts the result little. Processor time and memory come from the system's
 * usage records, which count a child process only once it has been waited for. A callable that
 * launches a program must therefore wait for it before returning.
 */
#include "lv_bench/side_by_side.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace lv_bench {
namespace {

double seconds_of(const std::function<void()>& work) {
  const auto started = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

double load_now() {
  double load[1] = {0};
  // -1 marks a load average the system could not give.
  return ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

double peak_rss_mb(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  // Linux gives ru_maxrss in kilobytes; for children it is the largest single one, not their sum.
  return double(usage.ru_maxrss) / 1024;
}

}  // namespace

double median(std::vector<double> values) {
  std::ranges::sort(values);
  const std::size_t n = values.size();
  // Without this, n / 2 - 1 would wrap around for an empty list.
  if (n == 0) return 0;
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double cpu_seconds() {
  const auto of = [](int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    const auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
  };
  return of(RUSAGE_SELF) + of(RUSAGE_CHILDREN);
}

void compare_side_by_side(benchmark::State& state, const std::function<void()>& reference,
                          const std::function<void()>& ours) {
  std::vector<double> theirs_s, ours_s, theirs_cpu, ours_cpu;
  state.counters["load_before"] = load_now();
  for (auto _ : state) {
    const double before_theirs = cpu_seconds();
    theirs_s.push_back(seconds_of(reference));
    // One reading closes the reference's span and opens ours.
    const double before_ours = cpu_seconds();
    ours_s.push_back(seconds_of(ours));
    theirs_cpu.push_back(before_ours - before_theirs);
    ours_cpu.push_back(cpu_seconds() - before_ours);
  }
  state.counters["load_after"] = load_now();
  state.counters["reference_cpu_s"] = median(theirs_cpu);
  state.counters["ours_cpu_s"] = median(ours_cpu);
  state.counters["reference_median_s"] = median(theirs_s);
  state.counters["ours_median_s"] = median(ours_s);
  // Below 1, ours took less wall time: 2 s against 4 s gives 0.5.
  state.counters["ratio"] = median(ours_s) / median(theirs_s);
  state.counters["peak_rss_MB"] = peak_rss_mb(RUSAGE_SELF);
  state.counters["reference_peak_rss_MB"] = peak_rss_mb(RUSAGE_CHILDREN);
}

}  // namespace lv_bench
