#pragma once
// How handling one annotation went, as the painters tell the renderer.

#include <string_view>
#include <variant>

namespace lv_annotate::raster {

struct Drawn {
  friend bool operator==(const Drawn&, const Drawn&) = default;
};
// It cannot be painted; the reason is a short fixed text such as "invalid bounds".
struct Skipped {
  std::string_view reason;
  friend bool operator==(const Skipped&, const Skipped&) = default;
};
// There was nothing to paint: degenerate geometry, or a region outside the picture.
struct Nothing {
  friend bool operator==(const Nothing&, const Nothing&) = default;
};

using DrawOutcome = std::variant<Drawn, Skipped, Nothing>;

}  // namespace lv_annotate::raster
