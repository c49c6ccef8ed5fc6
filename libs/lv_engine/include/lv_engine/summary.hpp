#pragma once
// What the front end learns about an open picture, and the engine's statistics, as the JSON objects it
// reads. Keys are written in a fixed order and none is ever left out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lv_base/json_read.hpp"
#include "lv_engine/pyramid.hpp"

namespace lv_engine {

// Milliseconds spent in each stage of the load that created a picture.
struct SummaryTimings {
  double decode_ms = 0;
  double orient_ms = 0;
  double color_ms = 0;
  double pyramid_ms = 0;
  double total_ms = 0;

  friend bool operator==(const SummaryTimings&, const SummaryTimings&) = default;
};

struct ImageSummary {
  std::uint64_t doc_id = 0;
  std::string path;       // bytes as the file system gave them; the JSON writer replaces invalid UTF-8
  std::string file_name;  // the display name of a derived picture, else the path's last component
  std::string format;
  std::uint64_t file_size = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t tile_size = lv_engine::tile_size;
  std::vector<LevelInfo> levels;
  std::uint8_t exif_orientation = 1;
  std::optional<std::string> icc_profile;
  bool color_converted = false;
  std::uint8_t source_bit_depth = 8;
  bool has_alpha = false;
  SummaryTimings timings;
  std::uint64_t memory_bytes = 0;
  bool from_cache = false;
  bool derived = false;
};

struct EngineStats {
  std::uint64_t open_images = 0;
  std::uint64_t resident_bytes = 0;
  std::uint64_t budget_bytes = 0;
  std::uint64_t tiles_served = 0;
  double avg_tile_ms = 0;
  std::uint64_t thumbs_served = 0;
  double avg_thumb_ms = 0;
};

lv_base::json::Json to_json(const LevelInfo& info);
lv_base::json::Json to_json(const SummaryTimings& timings);
lv_base::json::Json to_json(const ImageSummary& summary);
lv_base::json::Json to_json(const EngineStats& stats);

}  // namespace lv_engine
