/*
 * A mutex-guarded queue feeds one lazily started thread: post appends and wakes it, run takes a
 * job per turn, and finish raises the flag that stops both.
 */
#include "serial_worker.hpp"

#include <utility>

namespace lv_engine {

SerialWorker::~SerialWorker() { finish(); }

bool SerialWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (finished_) return false;
    jobs_.push_back(std::move(job));
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  wake_.notify_one();
  return true;
}

void SerialWorker::finish() {
  std::thread running;
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
    jobs_.clear();
    running = std::move(thread_);
  }
  wake_.notify_one();
  // Joined with the mutex released, since run must take it to see finished_.
  if (running.joinable()) running.join();
}

void SerialWorker::run() {
  for (;;) {
    // Declared outside the locked block, so its captures are destroyed without the mutex held.
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return finished_ || !jobs_.empty(); });
      if (finished_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // A job that throws (out of memory, say) ends there; the ones after it still run.
    try {
      job();
    } catch (...) {
    }
  }
}

}  // namespace lv_engine
