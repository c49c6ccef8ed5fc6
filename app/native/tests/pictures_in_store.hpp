#pragma once
// Pictures that tests place in an application state's image store, and annotations written the way the
// front end sends them.

#include <cstdint>
#include <string>
#include <vector>

#include "lv_annotate/annotation.hpp"
#include "lv_app_lib/app_state.hpp"
#include "lv_base/json_read.hpp"
#include "lv_engine/raster.hpp"
#include "test_files.hpp"

namespace lv_app_lib::testing {

// The gradient picture of test_files.hpp, opaque, as a raster.
inline lv_engine::Raster gradient(std::uint32_t width, std::uint32_t height) {
  return {width, height, gradient_rgba(width, height)};
}

// Stores the picture as a derived one and returns its document id.
inline std::uint64_t store_picture(AppState& state, lv_engine::Raster picture) {
  auto summary = state.store.insert_derived(std::move(picture), "test picture");
  if (!summary) throw std::runtime_error(summary.error().text());
  return summary->doc_id;
}

inline std::vector<lv_annotate::model::Annotation> annotations(const std::string& json) {
  auto parsed = lv_base::json::parse_strict(json);
  if (!parsed) throw std::runtime_error(parsed.error().message);
  auto read = lv_annotate::model::read_annotations(*parsed);
  if (!read) throw std::runtime_error(read.error().message);
  return std::move(*read);
}

// An opaque red box, a solid redaction and one that cannot be applied (no width), in front-end JSON.
inline std::string red_box(double x, double y, double w, double h) {
  return R"({"kind":"rect","id":"box","bounds":[)" + std::to_string(x) + "," + std::to_string(y) + "," +
         std::to_string(w) + "," + std::to_string(h) +
         R"(],"fill":{"r":255,"g":0,"b":0,"a":255},"stroke":null})";
}
inline std::string solid_redaction(double x, double y, double w, double h) {
  return R"({"kind":"redaction","id":"red","bounds":[)" + std::to_string(x) + "," + std::to_string(y) + "," +
         std::to_string(w) + "," + std::to_string(h) + R"(],"method":"solid"})";
}
inline std::string unverifiable_redaction() { return solid_redaction(2, 2, 0, 3); }

}  // namespace lv_app_lib::testing
