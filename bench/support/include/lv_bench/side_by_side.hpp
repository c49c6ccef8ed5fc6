#pragma once
// Ours against a reference program, taken in turn within one benchmark so that a passing load falls on
// both alike. The counters give each side's median wall and processor time, the load around the run,
// the ratio of the medians and the peak resident sizes.

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace lv_bench {

// The middle value; the mean of the two middle ones for an even count.
double median(std::vector<double> values);

// Processor time of this process and of the programs it waited for, every thread counted: on a loaded
// machine the work done says more than the wall time.
double cpu_seconds();

void compare_side_by_side(benchmark::State& state, const std::function<void()>& reference,
                          const std::function<void()>& ours);

}  // namespace lv_bench
