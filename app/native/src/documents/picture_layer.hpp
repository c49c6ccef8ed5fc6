#pragma once
// A picture handed to the front end as a layer: PNG bytes inline as a data URL, with the size.

#include <cstdint>
#include <expected>
#include <string>

#include "lv_app_lib/cmd_error.hpp"
#include "lv_base/json_read.hpp"
#include "lv_engine/raster.hpp"

namespace lv_app_lib::documents {

struct ImageLayerData {
  std::string data_url;  // "data:image/png;base64,..."
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The picture as PNG; an encoder failure keeps the engine's code and text.
std::expected<ImageLayerData, CmdError> png_layer(const lv_engine::Raster& picture);

// {"dataUrl", "width", "height"}, in that order.
lv_base::json::Json to_json(const ImageLayerData& layer);

}  // namespace lv_app_lib::documents
