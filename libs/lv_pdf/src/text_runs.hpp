#pragma once
// The text a page's content shows, run by run, placed as a viewer places it: the text state and the
// text and transformation matrices are followed through the content in one pass. Each run also carries
// how to take its strings out of the content without moving the text after it.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fonts.hpp"
#include "lv_pdf/geometry.hpp"

namespace lv_pdf::text {

using Matrix = std::array<double, 6>;

// m1 applied first, then m2.
Matrix mul(const Matrix& m1, const Matrix& m2);

struct Run {
  std::string font;  // resource name, empty before the first Tf
  std::u32string text;
  std::size_t op = 0;  // index of the showing operation among all of the content's operations
  Point origin;        // in the page's default user space
};

// The bytes [start, end) of a showing operation, operands included, and what shows nothing in their
// place yet moves the text position by just as much ("[-2400] TJ").
struct Blank {
  std::size_t start = 0, end = 0;
  std::string replacement;
};

struct PageText {
  bool parsed = false;  // false when the content could not be read as operations
  std::vector<Run> runs;
  std::vector<Blank> blanks;  // one per run, same order
};

// Reads the content's operations and interprets them; the fonts' `seen` maps fill as a side effect.
// Form XObjects are not entered. Linear in the content.
PageText collect_runs(std::string_view content, FontTable& fonts);

}  // namespace lv_pdf::text
