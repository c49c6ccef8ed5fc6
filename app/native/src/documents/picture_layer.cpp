/*
 * Packs a raster into a self-contained PNG data URL with its size, and that into JSON.
 */
#include "documents/picture_layer.hpp"

#include <nlohmann/json.hpp>

#include "lv_base/base64.hpp"
#include "lv_engine/encode.hpp"
#include "lv_engine/error.hpp"

namespace lv_app_lib::documents {

// Base64 makes four characters of every three bytes, so a 3 MB PNG becomes about 4 MB of text.
std::expected<ImageLayerData, CmdError> png_layer(const lv_engine::Raster& picture) {
  auto png = lv_engine::encode::encode(picture, {lv_engine::encode::ExportKind::Png});
  if (!png) return std::unexpected(CmdError::from(std::move(png.error())));
  return ImageLayerData{"data:image/png;base64," + lv_base::base64_encode(*png), picture.width,
                        picture.height};
}

lv_base::json::Json to_json(const ImageLayerData& layer) {
  lv_base::json::Json json = lv_base::json::Json::object();
  json["dataUrl"] = layer.data_url;
  json["width"] = layer.width;
  json["height"] = layer.height;
  return json;
}

}  // namespace lv_app_lib::documents
