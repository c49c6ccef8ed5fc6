/*
 * Writes a Metadata as one JSON object with a fixed set of keys: a fact the picture lacks becomes
 * null instead of a missing key. Each optional passes through optional_json with a writer for its
 * type, and the entries come last as an array.
 */
#include <nlohmann/json.hpp>
#include <string>

#include "lv_base/json_write.hpp"
#include "lv_meta/metadata.hpp"

namespace lv_meta {
namespace {

using lv_base::json::Json;

using lv_base::json::float_value;

// Calls write only when a value is present, so no writer has to handle an empty optional.
template <class T, class Write>
Json optional_json(const std::optional<T>& value, Write write) {
  return value ? write(*value) : Json(nullptr);
}

// A template, so it must be named with its type, as in plain<std::string>, to be passed as a
// writer.
Json plain(const auto& value) { return Json(value); }

}  // namespace

lv_base::json::Json to_json(const Metadata& m) {
  Json out = Json::object();
  out["cameraMake"] = optional_json(m.camera_make, plain<std::string>);
  out["cameraModel"] = optional_json(m.camera_model, plain<std::string>);
  out["lens"] = optional_json(m.lens, plain<std::string>);
  out["exposureTime"] = optional_json(m.exposure_time, plain<std::string>);
  // Floats use float_value so that 2.8f prints as 2.8; plain widening to double would show
  // 2.799999952316284.
  out["fNumber"] = optional_json(m.f_number, float_value);
  out["iso"] = optional_json(m.iso, plain<std::uint32_t>);
  out["focalLengthMm"] = optional_json(m.focal_length_mm, float_value);
  out["focalLength35mm"] = optional_json(m.focal_length_35mm, plain<std::uint32_t>);
  out["exposureBiasEv"] = optional_json(m.exposure_bias_ev, float_value);
  out["flash"] = optional_json(m.flash, plain<std::string>);
  out["whiteBalance"] = optional_json(m.white_balance, plain<std::string>);
  out["dateTaken"] = optional_json(m.date_taken, plain<std::string>);
  out["orientation"] = optional_json(m.orientation, plain<std::uint16_t>);
  out["gps"] = optional_json(m.gps, [](const Gps& gps) {
    Json position = Json::object();
    position["latitude"] = gps.latitude;
    position["longitude"] = gps.longitude;
    position["altitudeM"] = gps.altitude_m ? Json(*gps.altitude_m) : Json(nullptr);
    return position;
  });
  out["software"] = optional_json(m.software, plain<std::string>);
  out["artist"] = optional_json(m.artist, plain<std::string>);
  out["copyright"] = optional_json(m.copyright, plain<std::string>);
  out["description"] = optional_json(m.description, plain<std::string>);
  out["dpi"] = optional_json(m.dpi, [](const std::pair<float, float>& dpi) {
    return Json::array({float_value(dpi.first), float_value(dpi.second)});
  });
  // Set before the loop so that no entries still gives []. An array also keeps repeated tags
  // apart.
  out["entries"] = Json::array();
  for (const Entry& entry : m.entries) {
    Json line = Json::object();
    line["group"] = entry.group;
    line["tag"] = entry.tag;
    line["value"] = entry.value;
    out["entries"].push_back(std::move(line));
  }
  return out;
}

}  // namespace lv_meta
