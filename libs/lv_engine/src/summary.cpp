/*
 * Turns the engine's result structs into JSON objects through one overloaded name, to_json. The
 * overload for an image calls the ones for its levels and timings, so these nest inside its
 * object. The key strings are written out by hand and separate from the field names, so renaming a
 * C++ field leaves the JSON as it is, while changing a key changes what readers of the JSON see.
 */
#include "lv_engine/summary.hpp"

#include <nlohmann/json.hpp>

namespace lv_engine {

using lv_base::json::Json;

Json to_json(const LevelInfo& info) {
  Json out = Json::object();
  out["width"] = info.width;
  out["height"] = info.height;
  out["cols"] = info.cols;
  out["rows"] = info.rows;
  return out;
}

Json to_json(const SummaryTimings& timings) {
  Json out = Json::object();
  out["decodeMs"] = timings.decode_ms;
  out["orientMs"] = timings.orient_ms;
  out["colorMs"] = timings.color_ms;
  out["pyramidMs"] = timings.pyramid_ms;
  out["totalMs"] = timings.total_ms;
  return out;
}

Json to_json(const ImageSummary& summary) {
  // Starting from an explicit array makes an image without levels give [] rather than null.
  Json levels = Json::array();
  for (const LevelInfo& info : summary.levels) levels.push_back(to_json(info));
  Json out = Json::object();
  out["docId"] = summary.doc_id;
  out["path"] = summary.path;
  out["fileName"] = summary.file_name;
  out["format"] = summary.format;
  out["fileSize"] = summary.file_size;
  out["width"] = summary.width;
  out["height"] = summary.height;
  out["tileSize"] = summary.tile_size;
  out["levels"] = std::move(levels);
  out["exifOrientation"] = summary.exif_orientation;
  // The key is present even without a profile, with null as its value.
  out["iccProfile"] = summary.icc_profile ? Json(*summary.icc_profile) : Json(nullptr);
  out["colorConverted"] = summary.color_converted;
  out["sourceBitDepth"] = summary.source_bit_depth;
  out["hasAlpha"] = summary.has_alpha;
  out["timings"] = to_json(summary.timings);
  out["memoryBytes"] = summary.memory_bytes;
  out["fromCache"] = summary.from_cache;
  out["derived"] = summary.derived;
  return out;
}

Json to_json(const EngineStats& stats) {
  Json out = Json::object();
  out["openImages"] = stats.open_images;
  out["residentBytes"] = stats.resident_bytes;
  out["budgetBytes"] = stats.budget_bytes;
  out["tilesServed"] = stats.tiles_served;
  out["avgTileMs"] = stats.avg_tile_ms;
  out["thumbsServed"] = stats.thumbs_served;
  out["avgThumbMs"] = stats.avg_thumb_ms;
  return out;
}

}  // namespace lv_engine
