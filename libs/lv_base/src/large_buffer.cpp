#include "lv_base/large_buffer.hpp"

#include <sys/mman.h>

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

std::vector<std::uint8_t> zeroed_buffer(std::size_t bytes) {
  std::vector<std::uint8_t> buffer = reserved_buffer(bytes);
  buffer.resize(bytes, 0);
  return buffer;
}

}  // namespace lv_base
