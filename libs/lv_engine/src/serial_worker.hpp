#pragma once
// Jobs run one at a time, in the order given, on a thread of the worker's own, started with the first
// job. A job that throws ends there, and the next one runs. Once finished, the worker runs nothing more:
// jobs not yet begun are dropped and later ones are refused.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace lv_engine {

class SerialWorker {
 public:
  SerialWorker() = default;
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // False, with the job dropped, once the worker has finished.
  bool post(std::function<void()> job);
  // Drops the jobs not yet begun and waits for the one under way. Called again, it does nothing.
  void finish();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace lv_engine
