#include "line_order.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>
#include <utility>

namespace lv_edit::vision {
namespace {

// Sorts lines[first, last) through `spare`, a buffer of the same length as `lines`.
void merge_sort(std::vector<TextLine>& lines, std::vector<TextLine>& spare, std::size_t first,
                std::size_t last) {
  if (last - first < 2) return;
  const std::size_t middle = first + (last - first) / 2;
  merge_sort(lines, spare, first, middle);
  merge_sort(lines, spare, middle, last);
  std::size_t left = first, right = middle, out = first;
  while (left < middle && right < last) {
    // The right-hand line goes first only when it strictly reads before: equal lines keep their order.
    spare[out++] = std::move(reads_before(lines[right], lines[left]) ? lines[right++] : lines[left++]);
  }
  while (left < middle) spare[out++] = std::move(lines[left++]);
  while (right < last) spare[out++] = std::move(lines[right++]);
  std::move(spare.begin() + static_cast<std::ptrdiff_t>(first),
            spare.begin() + static_cast<std::ptrdiff_t>(last),
            lines.begin() + static_cast<std::ptrdiff_t>(first));
}

}  // namespace

bool same_row(const TextLine& a, const TextLine& b) { return std::min(a.h, b.h) * 0.5 > std::abs(a.y - b.y); }

bool reads_before(const TextLine& a, const TextLine& b) {
  return same_row(a, b) ? std::strong_order(a.x, b.x) < 0 : std::strong_order(a.y, b.y) < 0;
}

void order_lines(std::vector<TextLine>& lines) {
  if (lines.size() < 2) return;
  std::vector<TextLine> spare(lines.size());
  merge_sort(lines, spare, 0, lines.size());
}

}  // namespace lv_edit::vision
