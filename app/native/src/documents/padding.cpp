/*
 * Reads a padding record and grows a picture's canvas by it. grown_size does the arithmetic and
 * the limit checks, and pad_raster calls it before allocating, so both refuse the same sizes with
 * the same error.
 */
#include "documents/padding.hpp"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <limits>

#include "lv_base/large_buffer.hpp"

namespace lv_app_lib::documents {

namespace json = lv_base::json;

// The fields are read into a local record, so out keeps its old value when reading fails.
json::Status read_json(const json::Json& v, Padding& out, const json::ReadContext& ctx) {
  Padding pad;
  const std::array fields{json::defaulted("left", pad.left), json::defaulted("top", pad.top),
                          json::defaulted("right", pad.right), json::defaulted("bottom", pad.bottom)};
  if (auto status = json::read_record(v, "struct Padding", fields, ctx); !status) return status;
  out = pad;
  return {};
}

std::expected<CanvasSize, CmdError> grown_size(std::uint32_t width, std::uint32_t height,
                                               const std::optional<Padding>& pad, std::uint64_t pixel_limit) {
  if (!pad || *pad == Padding{}) return CanvasSize{width, height};
  // Widened to 64 bits, where a sum of three 32-bit values cannot wrap. A 4000 x 3000 picture with
  // 100 left, 100 right and 50 on top becomes 4200 x 3050.
  const std::uint64_t grown_width = std::uint64_t{width} + pad->left + pad->right;
  const std::uint64_t grown_height = std::uint64_t{height} + pad->top + pad->bottom;
  constexpr std::uint64_t max_side = std::numeric_limits<std::uint32_t>::max();
  // The side checks must stay ahead of the product: once both sides fit 32 bits, their product
  // fits 64.
  if (grown_width > max_side || grown_height > max_side || grown_width * grown_height > pixel_limit) {
    return std::unexpected(CmdError{ErrorCode::too_large,
                                    fmt::format("the grown canvas of {}x{} exceeds the limit of {} pixels",
                                                grown_width, grown_height, pixel_limit)});
  }
  return CanvasSize{static_cast<std::uint32_t>(grown_width), static_cast<std::uint32_t>(grown_height)};
}

std::expected<lv_engine::Raster, CmdError> pad_raster(lv_engine::Raster picture,
                                                      const std::optional<Padding>& pad,
                                                      std::uint64_t pixel_limit) {
  if (!pad || *pad == Padding{}) return picture;
  auto size = grown_size(picture.width, picture.height, pad, pixel_limit);
  if (!size) return std::unexpected(std::move(size.error()));
  const std::size_t width = size->width;
  lv_engine::Raster grown{size->width, size->height, lv_base::zeroed_buffer(width * size->height * 4)};
  const std::size_t row_bytes = std::size_t{picture.width} * 4;
  // Rows differ in length between the two buffers, so each is copied on its own. With a picture 4
  // wide, left 2, right 0 and top 1, row 0 lands at byte (1 * 6 + 2) * 4 = 32.
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    std::memcpy(grown.rgba.data() + ((pad->top + y) * width + pad->left) * 4,
                picture.rgba.data() + y * row_bytes, row_bytes);
  }
  return grown;
}

}  // namespace lv_app_lib::documents
