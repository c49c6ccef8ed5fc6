#pragma once
// A new empty picture to draw on, opened in the image store like a capture.

#include <cstdint>
#include <expected>
#include <string_view>

#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/cmd_error.hpp"
#include "lv_engine/summary.hpp"

namespace lv_app_lib::documents {

// 1 to 20000 pixels a side, "white" or "transparent", at most `max_pixels` in all; checked in that
// order, before any pixel is allocated.
std::expected<void, CmdError> check_blank_request(std::uint32_t width, std::uint32_t height,
                                                  std::string_view background, std::uint64_t max_pixels);

// A picture that passes check_blank_request with the state's pixel limit. Named
// "Lorvane-{local timestamp}".
std::expected<lv_engine::ImageSummary, CmdError> new_blank_document_impl(AppState& state, std::uint32_t width,
                                                                         std::uint32_t height,
                                                                         std::string_view background);

}  // namespace lv_app_lib::documents
