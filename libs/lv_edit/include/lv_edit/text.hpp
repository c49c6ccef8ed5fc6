#pragma once
// The text of a picture: its lines, each with its words, and where they stand. Reading it changes
// nothing and adds no picture.

#include <expected>
#include <string>
#include <vector>

#include "lv_base/json_read.hpp"
#include "lv_edit/error.hpp"
#include "lv_edit/raster.hpp"
#include "lv_edit/text_backend.hpp"

namespace lv_edit::vision {

// Boxes are in pixels of the picture, origin at its top-left corner, y growing downwards: left edge,
// top edge, width and height, not rounded.
struct TextWord {
  std::string text;
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  friend bool operator==(const TextWord&, const TextWord&) = default;
};

struct TextLine {
  std::string text;  // as the engine read it, white space at its ends included
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  std::vector<TextWord> words;  // in the order in which they stand in the text
  friend bool operator==(const TextLine&, const TextLine&) = default;
};

// The lines of text of a straight-alpha picture, top row first and left to right within a row. Lines
// of only white space are left out, and so is a word the engine cannot place. The engine's every
// failure is an EditError; an empty picture answers no lines without asking the engine.
std::expected<std::vector<TextLine>, EditError> recognize_text(const RgbaRaster& picture,
                                                               const TextBackend& backend);

// {"text","x","y","w","h","words"} and {"text","x","y","w","h"}.
lv_base::json::Json to_json(const TextLine& line);

}  // namespace lv_edit::vision
