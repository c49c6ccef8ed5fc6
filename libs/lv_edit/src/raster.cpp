#include "lv_edit/raster.hpp"

#include <sys/mman.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace lv_edit::raster {

namespace {

// Asks for transparent huge pages over the whole 2 MiB pages of [start, start + bytes). Zeroing a
// large result then faults in a few hundred huge pages instead of tens of thousands of small ones,
// which on a virtual machine costs seconds. Only advice: where the kernel declines, nothing changes.
void advise_huge_pages(void* start, std::size_t bytes) {
  constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (address + huge_page - 1) & ~(huge_page - 1);
  const std::uintptr_t end = (address + bytes) & ~(huge_page - 1);
  if (end > first) (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace

RgbaRaster blank(std::uint32_t width, std::uint32_t height) {
  const std::uint64_t bytes = std::uint64_t{width} * height * 4;
  std::vector<std::uint8_t> rgba;
  rgba.reserve(bytes);
  advise_huge_pages(rgba.data(), bytes);
  rgba.resize(bytes, 0);
  return RgbaRaster{width, height, std::move(rgba)};
}

RgbaRaster premultiplied(const RgbaRaster& picture) {
  RgbaRaster out = picture;
  std::uint8_t* pixels = out.rgba.data();
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, out.rgba.size() / 4),
                    [pixels](const tbb::blocked_range<std::size_t>& range) {
                      for (std::size_t i = range.begin(); i != range.end(); ++i) {
                        std::uint8_t* p = pixels + i * 4;
                        const unsigned alpha = p[3];
                        for (int c = 0; c < 3; ++c)
                          p[c] = static_cast<std::uint8_t>((p[c] * alpha + 127) / 255);
                      }
                    });
  return out;
}

bool is_opaque(const RgbaRaster& picture) {
  tbb::task_group_context group;
  std::atomic<bool> opaque{true};
  const std::uint8_t* pixels = picture.rgba.data();
  tbb::parallel_for(
      tbb::blocked_range<std::size_t>(0, picture.rgba.size() / 4),
      [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
          if (pixels[i * 4 + 3] != 255) {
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
