#pragma once
// Reading numbers, rectangles and inheritable attributes of pages through the page tree, and the
// page's visible box and display rotation. Nothing here fails: what is missing or of an unexpected
// type falls back to what a viewer would assume.

#include <optional>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>

#include "lv_pdf/geometry.hpp"

namespace lv_pdf {

// An integer, or a real widened from the 32-bit float it is stored as; none for anything else,
// including a real too large to be a finite float.
std::optional<double> num(QPDFObjectHandle object);

// Present only for an array of exactly four numbers; a NaN bound gives way to the other corner's.
std::optional<Rect> rect(QPDFObjectHandle object);

// The value of an inheritable attribute, looked up in the page and then up its /Parent chain, at most 32
// dictionaries in all (a loop in the tree ends there too).
std::optional<QPDFObjectHandle> inherited(QPDFObjectHandle page, const std::string& key);

// A /Rotate value as clockwise quarter turns 0 to 3: 90 gives 1, -90 gives 3, 45 gives 0.
int quarter_turns(double rotate);

struct PageGeometry {
  Rect media_box;
  Rect page_box;  // the CropBox cut to the MediaBox, or the MediaBox
  int quarter_turns = 0;
};

PageGeometry page_geometry(QPDFObjectHandle page);

}  // namespace lv_pdf
