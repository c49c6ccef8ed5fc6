#include "lv_base/large_buffer.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <thread>

namespace lv_base {

HugePages whole_huge_pages(std::uintptr_t address, std::size_t bytes) {
  constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
  const std::uintptr_t first = (address + huge_page - 1) & ~(huge_page - 1);
  const std::uintptr_t end = (address + bytes) & ~(huge_page - 1);
  return end > first ? HugePages{first, end} : HugePages{first, first};
}

std::vector<std::uint8_t> reserved_buffer(std::size_t bytes) {
  std::vector<std::uint8_t> buffer;
  buffer.reserve(bytes);
  const HugePages pages = whole_huge_pages(reinterpret_cast<std::uintptr_t>(buffer.data()), bytes);
  if (pages.end > pages.first) {
    (void)::madvise(reinterpret_cast<void*>(pages.first), pages.end - pages.first, MADV_HUGEPAGE);
  }
  return buffer;
}

namespace {

#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14; older kernels refuse it and nothing changes
#endif

// Has the kernel provide the pages of [address, address + bytes) before they are written, parts at once
// on several threads. Memory the system took back since it was last used (as a virtual machine's host
// does with freed pages) costs the first write to each page more than the write itself: 100 MiB faulted
// in on one thread took up to half a second on a loaded virtual machine, on eight about a tenth of that.
void provide_pages(std::uintptr_t address, std::size_t bytes) {
  constexpr std::size_t page = 4096;
  constexpr std::size_t least_per_thread = std::size_t{8} << 20;
  const std::uintptr_t first = address & ~(page - 1);
  const std::size_t length = address + bytes - first;
  const std::size_t threads = std::clamp<std::size_t>(length / least_per_thread, 1,
                                                      std::max(1u, std::thread::hardware_concurrency()));
  const std::size_t share = (length / threads + page - 1) & ~(page - 1);
  std::vector<std::jthread> helpers;
  for (std::size_t start = share; start < length; start += share) {
    helpers.emplace_back([=] {
      (void)::madvise(reinterpret_cast<void*>(first + start), std::min(share, length - start),
                      MADV_POPULATE_WRITE);
    });
  }
  (void)::madvise(reinterpret_cast<void*>(first), std::min(share, length), MADV_POPULATE_WRITE);
}

}  // namespace

std::vector<std::uint8_t> zeroed_buffer(std::size_t bytes) {
  std::vector<std::uint8_t> buffer = reserved_buffer(bytes);
  if (bytes > 0) provide_pages(reinterpret_cast<std::uintptr_t>(buffer.data()), bytes);
  buffer.resize(bytes, 0);
  return buffer;
}

}  // namespace lv_base
