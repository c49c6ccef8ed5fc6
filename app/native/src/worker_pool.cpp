#include "lv_app_lib/worker_pool.hpp"

#include <fmt/format.h>
#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace lv_app_lib {

struct WorkerPool::Shared {
  explicit Shared(Options o) : options(std::move(o)) {}

  const Options options;
  mutable std::mutex mutex;
  std::condition_variable work_ready;
  std::condition_variable worker_ended;
  std::condition_variable settled;  // the queue is empty and no job runs
  std::deque<Job> queue;
  std::size_t running = 0;       // jobs taken from the queue and not yet finished
  std::size_t workers = 0;       // alive
  std::size_t idle = 0;          // waiting for work
  std::size_t wakeups_sent = 0;  // notifications not yet taken by an idle worker
  std::size_t next_index = 0;
  bool stopping = false;

  // Starts one worker; the caller holds the lock. A thread that cannot be started leaves the pool
  // smaller; the workers that exist serve the queue.
  static void start_worker(const std::shared_ptr<Shared>& shared);
  static void run_worker(const std::shared_ptr<Shared>& shared);
};

void WorkerPool::Shared::start_worker(const std::shared_ptr<Shared>& shared) {
  const std::size_t index = shared->next_index++;
  ++shared->workers;
  try {
    std::thread([shared, index] {
      // Linux limits thread names to 15 bytes.
      std::string name = fmt::format("{}{}", shared->options.name_prefix, index).substr(0, 15);
      pthread_setname_np(pthread_self(), name.c_str());
      run_worker(shared);
    }).detach();
  } catch (const std::system_error&) {
    --shared->workers;
  }
}

void WorkerPool::Shared::run_worker(const std::shared_ptr<Shared>& shared) {
  auto& s = *shared;
  std::unique_lock lock(s.mutex);
  for (;;) {
    if (!s.queue.empty()) {
      Job job = std::move(s.queue.front());
      s.queue.pop_front();
      ++s.running;
      lock.unlock();
      try {
        job();
      } catch (...) {
        // The job's owner reports its failure; the worker carries on with the queue.
      }
      job = nullptr;  // the job's captures die outside the lock
      lock.lock();
      if (--s.running == 0 && s.queue.empty()) s.settled.notify_all();
      continue;
    }
    if (s.stopping) break;
    ++s.idle;
    bool timed_out = false;
    if (s.options.keep_alive) {
      timed_out = s.work_ready.wait_for(lock, *s.options.keep_alive) == std::cv_status::timeout;
    } else {
      s.work_ready.wait(lock);
    }
    --s.idle;
    if (s.wakeups_sent > 0) {
      --s.wakeups_sent;
      continue;
    }
    if (timed_out && s.queue.empty()) break;
  }
  --s.workers;
  s.worker_ended.notify_all();
}

WorkerPool::WorkerPool(Options options) : shared_(std::make_shared<Shared>(std::move(options))) {
  if (!shared_->options.start_all) return;
  std::lock_guard lock(shared_->mutex);
  for (std::size_t i = 0; i < shared_->options.max_workers; ++i) Shared::start_worker(shared_);
}

WorkerPool::~WorkerPool() {
  std::unique_lock lock(shared_->mutex);
  shared_->stopping = true;
  shared_->work_ready.notify_all();
  shared_->worker_ended.wait(lock, [this] { return shared_->workers == 0; });
}

void WorkerPool::execute(Job job) {
  std::lock_guard lock(shared_->mutex);
  shared_->queue.push_back(std::move(job));
  if (shared_->idle > shared_->wakeups_sent) {
    ++shared_->wakeups_sent;
    shared_->work_ready.notify_one();
  } else if (shared_->workers < shared_->options.max_workers) {
    Shared::start_worker(shared_);
  }
}

bool WorkerPool::wait_until_idle(std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock lock(shared_->mutex);
  return shared_->settled.wait_until(lock, deadline,
                                     [this] { return shared_->queue.empty() && shared_->running == 0; });
}

std::size_t WorkerPool::worker_count() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->workers;
}

}  // namespace lv_app_lib
