#include <fmt/format.h>

#include "commands/bodies.hpp"
#include "documents/picture_layer.hpp"
#include "lv_capture/clipboard.hpp"
#include "lv_capture/timestamp.hpp"
#include "lv_engine/error.hpp"

namespace lv_app_lib::commands {
namespace {

CmdError capture_error(const lv_capture::CaptureError& error) {
  using Kind = lv_capture::CaptureError::Kind;
  switch (error.kind) {
    case Kind::permission_denied: return {ErrorCode::permission_denied, error.text()};
    case Kind::unavailable: return {ErrorCode::unavailable, error.text()};
    case Kind::cancelled: return {ErrorCode::cancelled, error.text()};
    case Kind::resize_denied: return {ErrorCode::resize_denied, error.text()};
    case Kind::failed: break;
  }
  return {ErrorCode::io, error.text()};
}

// The picture on the clipboard as an engine raster, or none when it holds no picture.
std::expected<std::optional<lv_engine::Raster>, CmdError> clipboard_raster(clipboard::Clipboard& board) {
  auto picture = lv_capture::clipboard_image(board);
  if (!picture) return std::unexpected(capture_error(picture.error()));
  if (!*picture) return std::optional<lv_engine::Raster>{};
  return lv_engine::Raster{(*picture)->width, (*picture)->height, std::move((*picture)->rgba)};
}

// X11 lets any client read the screen: there is no screen-recording permission to ask for.
constexpr std::string_view permission_on_x11 = "notNeeded";

Json capture_modes(std::initializer_list<std::string_view> modes) {
  Json list = Json::array();
  for (auto mode : modes) list.push_back(mode);
  return list;
}

}  // namespace

Outcome capture_capabilities(Context&) {
  Json caps = Json::object();
  caps["platform"] = "linux";
  caps["modes"] = capture_modes({"screen", "window", "region"});
  caps["systemPicker"] = true;
  caps["notes"] = Json::array({
      "Window and region capture use an on-screen picker: click a window or drag a rectangle.",
      "No screen-recording permission is needed on X11; other apps' windows are always visible.",
  });
  caps["videoModes"] = capture_modes({"screen", "region", "window"});
  caps["videoSystemPicker"] = false;
  caps["videoAudio"] = true;
  caps["videoSystemAudio"] = true;
  caps["videoHidePointer"] = true;
  caps["sizedWindow"] = true;
  return caps;
}

Outcome request_capture_permission(Context&) { return Json(permission_on_x11); }

Outcome paste_image(Context&, std::shared_ptr<AppState> state, std::shared_ptr<clipboard::Clipboard> board) {
  auto picture = clipboard_raster(*board);
  if (!picture) return std::unexpected(std::move(picture.error()));
  if (!*picture) return Json(nullptr);
  auto summary = state->store.insert_derived(std::move(**picture),
                                             fmt::format("Pasted image {}", lv_capture::local_timestamp()));
  if (!summary) return std::unexpected(CmdError::from(std::move(summary.error())));
  return lv_engine::to_json(*summary);
}

Outcome clipboard_image_layer(Context&, std::shared_ptr<clipboard::Clipboard> board) {
  auto picture = clipboard_raster(*board);
  if (!picture) return std::unexpected(std::move(picture.error()));
  if (!*picture) return Json(nullptr);
  auto layer = documents::png_layer(**picture);
  if (!layer) return std::unexpected(std::move(layer.error()));
  return documents::to_json(*layer);
}

}  // namespace lv_app_lib::commands
