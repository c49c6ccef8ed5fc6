#include "documents/padding.hpp"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <limits>

namespace lv_app_lib::documents {

namespace json = lv_base::json;

json::Status read_json(const json::Json& v, Padding& out, const json::ReadContext& ctx) {
  Padding pad;
  const std::array fields{json::defaulted("left", pad.left), json::defaulted("top", pad.top),
                          json::defaulted("right", pad.right), json::defaulted("bottom", pad.bottom)};
  if (auto status = json::read_record(v, "struct Padding", fields, ctx); !status) return status;
  out = pad;
  return {};
}

std::expected<lv_engine::Raster, CmdError> pad_raster(lv_engine::Raster picture,
                                                      const std::optional<Padding>& pad,
                                                      std::uint64_t pixel_limit) {
  if (!pad || *pad == Padding{}) return picture;
  const std::uint64_t width = std::uint64_t{picture.width} + pad->left + pad->right;
  const std::uint64_t height = std::uint64_t{picture.height} + pad->top + pad->bottom;
  constexpr std::uint64_t max_side = std::numeric_limits<std::uint32_t>::max();
  if (width > max_side || height > max_side || width * height > pixel_limit) {
    return std::unexpected(CmdError{
        ErrorCode::too_large,
        fmt::format("the grown canvas of {}x{} exceeds the limit of {} pixels", width, height, pixel_limit)});
  }
  lv_engine::Raster grown{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                          std::vector<std::uint8_t>(width * height * 4)};
  const std::size_t row_bytes = std::size_t{picture.width} * 4;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    std::memcpy(grown.rgba.data() + ((pad->top + y) * width + pad->left) * 4,
                picture.rgba.data() + y * row_bytes, row_bytes);
  }
  return grown;
}

}  // namespace lv_app_lib::documents
