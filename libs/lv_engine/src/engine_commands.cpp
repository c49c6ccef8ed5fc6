/*
 * Opens, closes and counts images through an ImageStore, and loads others ahead of time on
 * background threads. PreloadQueue's callers append paths under one mutex, its workers take them
 * from the front and call the store with the mutex released, and the last worker to finish wakes
 * whoever waits for idleness. The queue keeps a reference to the store, which must therefore
 * outlive it.
 */
#include "lv_engine/engine_commands.hpp"

#include <exception>


namespace lv_engine {
namespace {

// Nanoseconds in, milliseconds out: 6,000,000 ns over 4 calls gives 1.5. A zero count gives 0
// instead of a division by zero.
double mean_ms(std::uint64_t total_ns, std::uint64_t count) {
  return count == 0 ? 0.0 : static_cast<double>(total_ns) / static_cast<double>(count) / 1e6;
}

}  // namespace

std::expected<ImageSummary, EngineError> open_image(ImageStore& store, const std::string& path) {
  auto opened = store.open(path);
  if (!opened) return std::unexpected(opened.error());
  return opened->image->summary(opened->from_cache);
}

void close_image(ImageStore& store, std::uint64_t doc_id) { store.close(doc_id); }

EngineStats engine_stats(const ImageStore& store, const ServiceCounters& counters) {
  const StoreStats held = store.stats();
  // Each count is loaded once, so the number reported is also the one its mean is divided by, even
  // while other threads keep counting.
  const std::uint64_t tiles = counters.tiles_served.load();
  const std::uint64_t thumbs = counters.thumbs_served.load();
  return {held.open_images,
          held.resident_bytes,
          held.budget_bytes,
          tiles,
          mean_ms(counters.tile_ns.load(), tiles),
          thumbs,
          mean_ms(counters.thumb_ns.load(), thumbs)};
}

PreloadQueue::PreloadQueue(ImageStore& store) : store_(store) {}

PreloadQueue::~PreloadQueue() {
  {
    // The lock ends before the joins, since a worker needs the mutex to wake and see `stopping_`.
    // Queued paths are dropped, but a preload already running is waited for.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    paths_.clear();
  }
  queued_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void PreloadQueue::preload_images(std::vector<std::string> paths) {
  if (paths.empty()) return;
  {
    std::lock_guard lock(mutex_);
    for (std::string& path : paths) paths_.push_back(std::move(path));
    while (workers_.size() < max_workers) workers_.emplace_back([this] { work(); });
  }
  queued_.notify_all();
}

void PreloadQueue::work() {
  for (;;) {
    std::string path;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || !paths_.empty(); });
      // Tested before the queue is touched: a stop also ends the wait with `paths_` empty, where
      // `front()` would be undefined.
      if (stopping_) return;
      path = std::move(paths_.front());
      paths_.pop_front();
      // Counted under the same lock as the pop, so `wait_until_idle` cannot find the queue empty
      // and nothing running while this path is still in hand.
      ++running_;
    }
    // Nobody waits for a preload: a missing file, a bad picture or a failure of any kind is dropped.
    try {
      static_cast<void>(store_.preload(path));
    } catch (const std::exception&) {
    }
    std::lock_guard lock(mutex_);
    if (--running_ == 0 && paths_.empty()) settled_.notify_all();
  }
}

bool PreloadQueue::wait_until_idle(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  // An idle queue returns true at once; false means the deadline passed with paths still queued or
  // running.
  return settled_.wait_until(lock, deadline, [this] { return paths_.empty() && running_ == 0; });
}

}  // namespace lv_engine
