#pragma once
// A line of text the user retyped on a page picture, to be written into the page in place of the old one.

#include <array>
#include <cstdint>
#include <string>

#include "lv_pdf/geometry.hpp"

namespace lv_pdf::text {

// Every measure is in pixels of the page picture (origin top-left, y downwards).
struct LineEdit {
  std::string text;      // the new line, UTF-8; blank deletes the line
  std::string original;  // the line as the page showed it
  PixelBox box;
  double baseline = 0;
  double x = 0;         // where the new text starts
  double size = 0;      // font size
  double tracking = 0;  // extra space after each character, as a fraction of `size`
  bool bold = false, italic = false;
  std::array<std::uint8_t, 3> color{0, 0, 0};
  std::array<std::uint8_t, 3> paper{255, 255, 255};
};

}  // namespace lv_pdf::text
