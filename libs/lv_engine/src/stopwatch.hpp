#pragma once

#include <chrono>

namespace lv_engine {

// Milliseconds since construction on the monotonic clock: the unit of every timing in a summary.
class Stopwatch {
 public:
  double ms() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace lv_engine
