#include "bands.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_group.h>

#include <atomic>

namespace lv_edit {

bool parallel_bands(std::size_t count, const std::function<bool(std::size_t band)>& band) {
  tbb::task_group_context group;
  std::atomic<bool> stopped{false};
  tbb::parallel_for(
      tbb::blocked_range<std::size_t>(0, count, 1),
      [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t b = range.begin(); b != range.end(); ++b) {
          // The pool may already have handed out tasks when a band stops the loop; they end here.
          if (stopped.load(std::memory_order_relaxed)) return;
          if (!band(b)) {
            stopped.store(true, std::memory_order_relaxed);
            group.cancel_group_execution();
            return;
          }
        }
      },
      tbb::simple_partitioner{}, group);
  return !stopped.load();
}

}  // namespace lv_edit
