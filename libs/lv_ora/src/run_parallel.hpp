#pragma once
// Independent jobs spread over a few threads: the PNG encodings of one archive, which share nothing.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace lv_ora {

// Calls job(i) once for every i below `count`, from at most as many threads as the machine has cores,
// and returns when all have returned. The first exception a job throws is thrown again here, as if the
// jobs had run on the calling thread.
template <class Job>
void run_parallel(std::size_t count, const Job& job) {
  const std::size_t threads = std::min<std::size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
  std::atomic<std::size_t> next{0};
  std::mutex failure_lock;
  std::exception_ptr failure;
  const auto work = [&] {
    try {
      for (std::size_t i = next++; i < count; i = next++) job(i);
    } catch (...) {
      const std::lock_guard lock(failure_lock);
      if (!failure) failure = std::current_exception();
      next = count;
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace lv_ora
