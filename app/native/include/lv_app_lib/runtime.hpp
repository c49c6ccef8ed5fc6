#pragma once
// Where command work runs besides the UI thread: a few task workers for short asynchronous bodies, and
// a growable pool for blocking jobs (a fixed one would deadlock when a job waits on another job).

#include "lv_app_lib/worker_pool.hpp"

namespace lv_app_lib {

class Runtime {
 public:
  Runtime();

  WorkerPool& tasks() { return tasks_; }
  WorkerPool& blocking() { return blocking_; }

 private:
  // Declared first so that it is destroyed last: tasks still running may hand jobs to it.
  WorkerPool blocking_;
  WorkerPool tasks_;
};

}  // namespace lv_app_lib
