#pragma once
// The records the recording commands read from the front end, and the readers of lv_record's types the
// command layer needs.

#include <cstdint>
#include <optional>
#include <string>

#include "lv_base/json_read.hpp"
#include "lv_record/pick.hpp"
#include "lv_record/pointer.hpp"

namespace lv_record {

lv_base::json::Status read_json(const lv_base::json::Json& v, Pointer& out, const lv_base::json::ReadContext& ctx);
// {"x", "y", "w", "h"} or [x, y, w, h], in CSS pixels.
lv_base::json::Status read_json(const lv_base::json::Json& v, CssRect& out, const lv_base::json::ReadContext& ctx);

}  // namespace lv_record

namespace lv_app_lib::record {

// A take's options; every key may be left out, or the values given as an array in this order.
struct RecordOptions {
  bool audio = false;
  std::optional<std::string> mic_device;
  bool system_audio = false;
  bool camera = false;
  lv_record::Pointer pointer = lv_record::Pointer::normal;
};

// A window recorded at an exact size rather than picked.
struct SizedRecord {
  std::uint64_t id = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool restore = false;
};

// A live blur area of the drawing layer, in its CSS pixels.
struct BlurBox {
  double x = 0, y = 0, w = 0, h = 0;
};

lv_base::json::Status read_json(const lv_base::json::Json& v, RecordOptions& out, const lv_base::json::ReadContext& ctx);
lv_base::json::Status read_json(const lv_base::json::Json& v, SizedRecord& out, const lv_base::json::ReadContext& ctx);
lv_base::json::Status read_json(const lv_base::json::Json& v, BlurBox& out, const lv_base::json::ReadContext& ctx);

}  // namespace lv_app_lib::record
