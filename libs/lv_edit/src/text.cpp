/*
 * Turns a picture into text lines with word boxes. recognize_text hands the backend a
 * premultiplied copy, drops blank lines, converts the rest through line_of and puts them in order
 * last. Word positions are counted in UTF-16 code units, so words are split and matched to the
 * backend's runs in UTF-16 and converted to UTF-8 afterwards. to_json writes a finished line and
 * its words with the same five keys.
 */
#include "lv_edit/text.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "line_order.hpp"
#include "utf16_text.hpp"

namespace lv_edit::vision {
namespace {

using lv_base::json::Json;

void place(const EdgeBox& box, double& x, double& y, double& w, double& h) {
  x = box.left;
  y = box.top;
  // Widening to double before the subtraction keeps two extreme edges from overflowing an int.
  w = static_cast<double>(box.right) - box.left;
  h = static_cast<double>(box.bottom) - box.top;
}

// The smallest box around every placed run that shares a code unit with the word; none when no run does.
std::optional<EdgeBox> box_of(const CodeUnitRange& word, const std::vector<PlacedRun>& runs) {
  std::optional<EdgeBox> box;
  for (const PlacedRun& run : runs) {
    // Both ranges are half-open, so touching is not sharing: a run of 5 units at 0 covers 0 to 4
    // and misses a word that starts at 5.
    const bool overlaps = run.first < word.first + word.count && word.first < run.first + run.count;
    if (!overlaps) continue;
    if (!box) {
      box = run.box;
      continue;
    }
    box->left = std::min(box->left, run.box.left);
    box->top = std::min(box->top, run.box.top);
    box->right = std::max(box->right, run.box.right);
    box->bottom = std::max(box->bottom, run.box.bottom);
  }
  return box;
}

TextLine line_of(const ReadLine& read) {
  TextLine line;
  line.text = to_utf8(read.text);
  place(read.box, line.x, line.y, line.w, line.h);
  const std::u16string_view text = read.text;
  for (const CodeUnitRange& range : split_words(text)) {
    const std::optional<EdgeBox> box = box_of(range, read.runs);
    // A word that no run overlaps stays in the line's text but gets no entry in words, so the two
    // can differ in word count.
    if (!box) continue;
    TextWord word;
    word.text = to_utf8(text.substr(range.first, range.count));
    place(*box, word.x, word.y, word.w, word.h);
    line.words.push_back(std::move(word));
  }
  return line;
}

Json box_json(const std::string& text, double x, double y, double w, double h) {
  Json out = Json::object();
  out["text"] = text;
  out["x"] = x;
  out["y"] = y;
  out["w"] = w;
  out["h"] = h;
  return out;
}

}  // namespace

std::expected<std::vector<TextLine>, EditError> recognize_text(const RgbaRaster& picture,
                                                               const TextBackend& backend) {
  // An empty picture is a success with no lines, and the backend is not asked.
  if (picture.width == 0 || picture.height == 0) return std::vector<TextLine>{};
  auto reading = backend.read(raster::premultiplied(picture));
  if (!reading) return std::unexpected(std::move(reading.error()));

  std::vector<TextLine> lines;
  lines.reserve(reading->size());
  for (const ReadLine& read : *reading) {
    if (is_blank(read.text)) continue;
    lines.push_back(line_of(read));
  }
  order_lines(lines);
  return lines;
}

Json to_json(const TextLine& line) {
  Json out = box_json(line.text, line.x, line.y, line.w, line.h);
  Json words = Json::array();
  for (const TextWord& word : line.words)
    words.push_back(box_json(word.text, word.x, word.y, word.w, word.h));
  out["words"] = std::move(words);
  return out;
}

}  // namespace lv_edit::vision
