#pragma once
// Memory for whole pictures. A fresh buffer of tens of megabytes is otherwise faulted in 4 KiB page by
// page as it is first written, which on a virtual machine costs more than filling it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lv_base {

// An empty vector with room for `bytes`, its whole 2 MiB pages advised to be transparent huge pages.
// Only advice: where the kernel declines, the vector is an ordinary one.
std::vector<std::uint8_t> reserved_buffer(std::size_t bytes);

// `bytes` zero bytes in such a buffer, whose pages the kernel provides on several threads at once before
// they are written.
std::vector<std::uint8_t> zeroed_buffer(std::size_t bytes);

// The whole 2 MiB pages inside [address, address + bytes): empty (first == end) when there is none.
struct HugePages {
  std::uintptr_t first;
  std::uintptr_t end;
};
HugePages whole_huge_pages(std::uintptr_t address, std::size_t bytes);

}  // namespace lv_base
