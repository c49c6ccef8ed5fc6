#pragma once
// The one system face annotation text and marker numbers are drawn with, chosen once per process from
// a fixed list of families with a bold face preferred. Build it once (it scans the installed fonts and
// copies one font file) and share it: it never changes afterwards.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "lv_annotate/face.hpp"

namespace lv_annotate::text {

struct FontSet {
  std::shared_ptr<const Face> face;  // the bold face when one was found, else a regular one
  std::shared_ptr<const Face> bold;  // present only when a bold face was found

  // Scans the installed fonts and chooses. Never fails: the worst result is a set without a face.
  static FontSet system();

  // The face to draw with; null when no face was found, and text cannot be drawn.
  const Face* drawing_face() const { return bold ? bold.get() : face.get(); }
};

// Every face the system's font database knows, in its listing order.
std::vector<FaceRecord> installed_faces();

// The best face of one family for a weight (normal width and upright style preferred), by the usual
// CSS matching rules; the position of that face in `faces`.
std::optional<std::size_t> query_face(std::span<const FaceRecord> faces, std::string_view family,
                                      std::uint16_t weight);

// The choice FontSet::system makes, over a given list of faces: the first family of the list with a
// bold face wins; failing that, the regular face of the earliest family that has one.
FontSet choose_font_set(std::span<const FaceRecord> faces);

}  // namespace lv_annotate::text
