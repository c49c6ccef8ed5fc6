#pragma once
// The reading order of recognised lines: rows from the top, left to right within a row.

#include <vector>

#include "lv_edit/text.hpp"

namespace lv_edit::vision {

// Two lines share a row when half the smaller height exceeds the distance between their tops.
bool same_row(const TextLine& a, const TextLine& b);

// Whether `a` reads before `b`: by x (IEEE total order) when they share a row, else by y.
bool reads_before(const TextLine& a, const TextLine& b);

// A stable sort by reads_before. That comparison is not transitive (a may share a row with b and b with
// c while a does not with c), and std::sort or std::stable_sort given such a comparison may read past
// the ends of the list. This merge sort only ever compares lines inside the list, so it always ends with
// every line once; where the comparison is consistent its order is the one stable sorted order, lines
// that compare equal keeping the engine's order.
void order_lines(std::vector<TextLine>& lines);

}  // namespace lv_edit::vision
