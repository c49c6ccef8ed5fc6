#pragma once
// Growing a picture's canvas before annotations are drawn on it, so that callouts can reach past its
// edges. Coordinates of annotations and crops are then those of the grown canvas.

#include <cstdint>
#include <expected>
#include <optional>

#include "lv_app_lib/cmd_error.hpp"
#include "lv_base/json_read.hpp"
#include "lv_engine/raster.hpp"

namespace lv_app_lib::documents {

struct Padding {
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t right = 0;
  std::uint32_t bottom = 0;
  friend bool operator==(const Padding&, const Padding&) = default;
};

// {"left", "top", "right", "bottom"}, each optional, or an array of at most four of them in that order.
lv_base::json::Status read_json(const lv_base::json::Json& v, Padding& out,
                                const lv_base::json::ReadContext& ctx = {});

struct CanvasSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const CanvasSize&, const CanvasSize&) = default;
};

// The size of a width × height canvas grown by `pad`; "too_large" past `pixel_limit` pixels or a side
// past u32. No padding, or all zero, checks nothing.
std::expected<CanvasSize, CmdError> grown_size(std::uint32_t width, std::uint32_t height,
                                               const std::optional<Padding>& pad, std::uint64_t pixel_limit);

// The picture on a canvas grown by `pad`, the new margins transparent black. No padding hands the
// picture back untouched. A grown canvas with more than `pixel_limit` pixels, or a side past u32, is
// "too_large" and nothing is allocated.
std::expected<lv_engine::Raster, CmdError> pad_raster(lv_engine::Raster picture,
                                                      const std::optional<Padding>& pad,
                                                      std::uint64_t pixel_limit);

}  // namespace lv_app_lib::documents
