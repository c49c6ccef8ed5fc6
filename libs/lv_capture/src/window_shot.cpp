#include "lv_capture/window_shot.hpp"

#include <fmt/format.h>

#include <chrono>
#include <string>

#include "capture_folder.hpp"
#include "lv_base/child_process.hpp"
#include "png_file.hpp"

namespace lv_capture {
namespace {

// The helper writes its picture to a file and says nothing; anything it prints is a mistake to stop.
constexpr std::size_t kMaxHelperOutput = 4096;
// A shot of one window needs no user; this only keeps a stuck helper from holding a worker for good.
constexpr std::chrono::minutes kHelperLifetime{2};

}  // namespace

std::expected<Picture, CaptureError> HelperWindowShooter::grab(const WindowInfo& window) {
  auto folder = CaptureFolder::make();
  if (!folder) return std::unexpected(std::move(folder.error()));
  const std::filesystem::path out = folder->path() / "window.png";
  auto run = lv_base::run_child({.program = helper_,
                                 .arguments = {"-x", "-o", "-l", std::to_string(window.id), out.string()},
                                 .max_output = kMaxHelperOutput,
                                 .time_limit = kHelperLifetime});
  if (!run) return std::unexpected(CaptureError::failed(fmt::format("cannot start screencapture: {}", run.error().message)));
  if (run->end == lv_base::ChildOutcome::End::exited && run->status == 0 && non_empty_file(out)) {
    auto picture = read_png(out);
    if (!picture) return std::unexpected(CaptureError::failed(fmt::format("cannot read the capture: {}", picture.error())));
    return std::move(*picture);
  }
  if (!lv_capture::window(windows_, window.id)) return std::unexpected(window_gone());
  return std::unexpected(CaptureError::failed("the window could not be captured"));
}

}  // namespace lv_capture
