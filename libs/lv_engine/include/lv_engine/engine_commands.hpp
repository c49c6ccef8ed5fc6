#pragma once
// The bodies of the commands through which the front end uses the image store directly: open a
// picture, close it, read the engine's statistics, and preload pictures it expects to show next.
// The command layer reads the arguments, picks the thread and turns failures into command errors.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lv_engine/error.hpp"
#include "lv_engine/store.hpp"
#include "lv_engine/summary.hpp"

namespace lv_engine {

// Counts of what the lv: scheme served, added to after each successful tile or thumbnail and read
// without a lock.
struct ServiceCounters {
  std::atomic<std::uint64_t> tiles_served{0};
  std::atomic<std::uint64_t> tile_ns{0};
  std::atomic<std::uint64_t> thumbs_served{0};
  std::atomic<std::uint64_t> thumb_ns{0};
};

// Opens the file as the active picture (unless a later open began meanwhile). Runs on a worker.
std::expected<ImageSummary, EngineError> open_image(ImageStore& store, const std::string& path);

// Quick; an id the store does not hold is no error.
void close_image(ImageStore& store, std::uint64_t doc_id);

// Quick; averages are 0 while nothing was served.
EngineStats engine_stats(const ImageStore& store, const ServiceCounters& counters);

// Preloads pictures in the order asked, at most two at a time, on two workers of its own that start
// with the first request. Outcomes are never reported: a later open of a preloaded, unchanged file
// simply comes from the cache. Paths still queued when the queue is destroyed are dropped.
class PreloadQueue {
 public:
  explicit PreloadQueue(ImageStore& store);
  ~PreloadQueue();
  PreloadQueue(const PreloadQueue&) = delete;
  PreloadQueue& operator=(const PreloadQueue&) = delete;

  // Queues the paths and returns at once.
  void preload_images(std::vector<std::string> paths);

  // Waits until nothing is queued and no preload runs, or until `deadline`; false when work remains.
  bool wait_until_idle(std::chrono::steady_clock::time_point deadline);

 private:
  static constexpr std::size_t max_workers = 2;
  void work();

  ImageStore& store_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable settled_;  // nothing queued, nothing running
  std::deque<std::string> paths_;
  std::size_t running_ = 0;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
};

}  // namespace lv_engine
