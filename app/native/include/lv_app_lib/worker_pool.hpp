#pragma once
// A pool of named worker threads fed by one first-in-first-out queue. Workers start on demand up to a
// cap (or all at once), and idle ones may retire after a while. A job that throws is abandoned without
// harming its worker: whoever queued it answers its own failures.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lv_app_lib {

class WorkerPool {
 public:
  using Job = std::move_only_function<void()>;

  struct Options {
    std::string name_prefix;  // a worker is named this prefix and its number, from 0
    std::size_t max_workers = 1;
    // How long an idle worker waits for work before it ends; none: it never does.
    std::optional<std::chrono::milliseconds> keep_alive;
    bool start_all = false;  // start every worker now rather than when work arrives
  };

  explicit WorkerPool(Options options);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Runs what is still queued, then waits for every worker to end.
  ~WorkerPool();

  // Queues the job and returns at once; it starts when a worker is free.
  void execute(Job job);

  // Waits until nothing is queued and no job runs, or until `deadline`; false when work remains.
  bool wait_until_idle(std::chrono::steady_clock::time_point deadline) const;

  // Workers alive now.
  std::size_t worker_count() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace lv_app_lib
