/*
 * Makes a picture of one uniform colour and puts it into the image store, whose summary is the
 * answer. The request is checked first, and a refusal returns before the raster is built or the
 * store is touched. The pixel limit comes from the shared state, while the limit on each side is
 * fixed here.
 */
#include "documents/blank_document.hpp"

#include <fmt/format.h>

#include <vector>

#include "lv_capture/timestamp.hpp"

namespace lv_app_lib::documents {
namespace {

constexpr std::uint32_t max_side = 20000;

}  // namespace

std::expected<void, CmdError> check_blank_request(std::uint32_t width, std::uint32_t height,
                                                  std::string_view background, std::uint64_t max_pixels) {
  if (width < 1 || width > max_side || height < 1 || height > max_side) {
    return std::unexpected(
        CmdError::invalid(fmt::format("a new picture must be 1 to {} px on each side", max_side)));
  }
  if (background != "white" && background != "transparent") {
    return std::unexpected(CmdError::invalid(
        fmt::format("unknown background \"{}\" (use \"white\" or \"transparent\")", background)));
  }
  // The sides are already bounded here, so the product is at most 20000 * 20000 = 400,000,000, and
  // the smaller of the two limits decides.
  if (std::uint64_t{width} * height > max_pixels) {
    return std::unexpected(CmdError{ErrorCode::too_large, fmt::format("{}x{} exceeds the limit of {} pixels",
                                                                      width, height, max_pixels)});
  }
  return {};
}

std::expected<lv_engine::ImageSummary, CmdError> new_blank_document_impl(AppState& state, std::uint32_t width,
                                                                         std::uint32_t height,
                                                                         std::string_view background) {
  if (auto refused = check_blank_request(width, height, background, state.max_pixels); !refused) {
    return std::unexpected(std::move(refused.error()));
  }
  const std::uint64_t pixels = std::uint64_t{width} * height;
  // One byte value fills all four channels: 255 gives opaque white, 0 gives transparent black, so
  // a 2x1 white picture is 8 bytes of 255. Any word but "white" would come out transparent, which
  // is why the check must run first.
  lv_engine::Raster picture{width, height,
                            std::vector<std::uint8_t>(pixels * 4, background == "white" ? 255 : 0)};
  auto summary = state.store.insert_derived(std::move(picture), "Lorvane-" + lv_capture::local_timestamp());
  if (!summary) return std::unexpected(CmdError::from(std::move(summary.error())));
  return std::move(*summary);
}

}  // namespace lv_app_lib::documents
