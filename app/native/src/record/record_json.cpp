/*
 * Fills the recording commands' structs from JSON. Each record reader pairs key names with the
 * members of `out` and leaves the walk over the value to read_record, while the pointer mode is
 * parsed from a single value. The overloads stand in the namespace of the type they fill, where
 * argument-dependent lookup finds them.
 */
#include "record/record_json.hpp"

#include <array>

namespace lv_record {

using lv_base::json::Field;
using lv_base::json::Json;
using lv_base::json::ReadContext;
using lv_base::json::Status;

// On an error `out` keeps its old value.
Status read_json(const Json& v, Pointer& out, const ReadContext&) {
  auto mode = read_pointer(v);
  if (!mode) return std::unexpected(mode.error());
  out = *mode;
  return {};
}

Status read_json(const Json& v, CssRect& out, const ReadContext& ctx) {
  using lv_base::json::required;
  // The order matters as well as the names, since the array form [x, y, w, h] is matched by
  // position.
  const std::array<Field, 4> fields{required("x", out.x), required("y", out.y), required("w", out.w),
                                    required("h", out.h)};
  return lv_base::json::read_record(v, "struct CssRect", fields, ctx);
}

}  // namespace lv_record

namespace lv_app_lib::record {

using lv_base::json::Field;
using lv_base::json::Json;
using lv_base::json::ReadContext;
using lv_base::json::Status;
using lv_base::json::defaulted;
using lv_base::json::optional;
using lv_base::json::required;

Status read_json(const Json& v, RecordOptions& out, const ReadContext& ctx) {
  // The quoted keys are what the front end sends; renaming a member leaves them as they are.
  const std::array<Field, 5> fields{defaulted("audio", out.audio), optional("micDevice", out.mic_device),
                                    defaulted("systemAudio", out.system_audio), defaulted("camera", out.camera),
                                    defaulted("pointer", out.pointer)};
  return lv_base::json::read_record(v, "struct RecordOptions", fields, ctx);
}

Status read_json(const Json& v, SizedRecord& out, const ReadContext& ctx) {
  // `restore` must be given too, despite its initial value in the struct.
  const std::array<Field, 4> fields{required("id", out.id), required("width", out.width),
                                    required("height", out.height), required("restore", out.restore)};
  return lv_base::json::read_record(v, "struct SizedRecord", fields, ctx);
}

Status read_json(const Json& v, BlurBox& out, const ReadContext& ctx) {
  const std::array<Field, 4> fields{required("x", out.x), required("y", out.y), required("w", out.w),
                                    required("h", out.h)};
  return lv_base::json::read_record(v, "struct BlurBox", fields, ctx);
}

}  // namespace lv_app_lib::record
