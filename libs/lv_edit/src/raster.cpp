/*
 * Allocates zero-filled RGBA pictures, multiplies colour by alpha, and tests for full opacity. The
 * per-pixel work treats the buffer as a flat run of four-byte pixels with alpha last, split into
 * ranges that TBB workers handle independently.
 */
#include "lv_edit/raster.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "lv_base/large_buffer.hpp"

namespace lv_edit::raster {

RgbaRaster blank(std::uint32_t width, std::uint32_t height) {
  // Widening first keeps the product out of 32 bits, where 65536 x 65536 would wrap to 0.
  const std::uint64_t bytes = std::uint64_t{width} * height * 4;
  return RgbaRaster{width, height, lv_base::zeroed_buffer(bytes)};
}

RgbaRaster premultiplied(const RgbaRaster& picture) {
  RgbaRaster out = picture;
  std::uint8_t* pixels = out.rgba.data();
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, out.rgba.size() / 4),
                    [pixels](const tbb::blocked_range<std::size_t>& range) {
                      for (std::size_t i = range.begin(); i != range.end(); ++i) {
                        std::uint8_t* p = pixels + i * 4;
                        const unsigned alpha = p[3];
                        // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
                        // Alpha stays as it is.
                        for (int c = 0; c < 3; ++c)
                          p[c] = static_cast<std::uint8_t>((p[c] * alpha + 127) / 255);
                      }
                    });
  return out;
}

bool is_opaque(const RgbaRaster& picture) {
  // A separate context confines the cancellation to this loop.
  tbb::task_group_context group;
  std::atomic<bool> opaque{true};
  const std::uint8_t* pixels = picture.rgba.data();
  tbb::parallel_for(
      tbb::blocked_range<std::size_t>(0, picture.rgba.size() / 4),
      [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
          if (pixels[i * 4 + 3] != 255) {
            // Relaxed order suffices: workers write just false, and parallel_for waits for them
            // before the final load.
            opaque.store(false, std::memory_order_relaxed);
            group.cancel_group_execution();  // one pixel settles it: the other workers stop
            return;
          }
        }
      },
      group);
  return opaque.load();
}

}  // namespace lv_edit::raster
