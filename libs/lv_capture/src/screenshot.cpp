/*
 * Takes a screenshot by running an outside helper that writes a PNG into a temporary folder, then
 * decodes that file. In screen mode the display under the pointer is chosen first, and its
 * rectangle is returned with the picture. How the helper ended is checked before the file is, and
 * a missing file means different things by mode: no picture for window and region, an error for
 * screen.
 */
#include "lv_capture/screenshot.hpp"

#include <fmt/format.h>

#include <chrono>

#include "capture_folder.hpp"
#include "lv_base/child_process.hpp"
#include "png_file.hpp"

namespace lv_capture {
namespace {

// The helper writes its picture to a file and says nothing; anything it prints is a mistake to stop.
constexpr std::size_t kMaxHelperOutput = 4096;
// A selection has no time limit of its own; this only keeps a forgotten helper from living forever.
constexpr std::chrono::hours kHelperLifetime{24};

// Left and top edges belong to the display, right and bottom ones do not, so a point on a shared
// border matches one display: with x 0 and width 1920, 1919.5 is inside and 1920 is not.
bool contains(const DisplayRect& d, const PointerPosition& p) {
  // Written so that a not-a-number anywhere compares as outside.
  return d.x <= p.x && p.x < d.x + d.width && d.y <= p.y && p.y < d.y + d.height;
}

// The rectangle that goes with the shot: the numbered display, or else the first one marked main.
// A number must be between 1 and the count of displays, as display_under gives it; it is not
// checked here.
std::optional<DisplayRect> shot_display(const ScreenLayout& layout, std::optional<std::uint32_t> number) {
  if (number) return layout.displays[*number - 1];
  for (std::size_t i = 0; i < std::min(layout.displays.size(), kMaxDisplays); ++i) {
    if (layout.displays[i].main) return layout.displays[i];
  }
  return std::nullopt;
}

}  // namespace

// Numbers start at 1, so the first display in the list is 1. Where displays overlap, the earlier
// one wins; no pointer, or a pointer outside the displays looked at, gives nothing.
std::optional<std::uint32_t> display_under(const ScreenLayout& layout) {
  if (!layout.pointer) return std::nullopt;
  const std::size_t count = std::min(layout.displays.size(), kMaxDisplays);
  for (std::size_t i = 0; i < count; ++i) {
    if (contains(layout.displays[i], *layout.pointer)) return std::uint32_t(i + 1);
  }
  return std::nullopt;
}

std::vector<std::string> screencapture_args(CaptureMode mode, std::optional<std::uint32_t> display,
                                            const std::filesystem::path& out) {
  std::vector<std::string> args{"-x"};
  switch (mode) {
    case CaptureMode::screen:
      if (display) {
        args.insert(args.end(), {"-D", std::to_string(*display)});
      } else {
        // Without a display number the helper is asked for the main display, matching the fallback
        // in shot_display.
        args.push_back("-m");
      }
      break;
    case CaptureMode::window: args.insert(args.end(), {"-i", "-W", "-o"}); break;
    case CaptureMode::region: args.insert(args.end(), {"-i", "-s"}); break;
  }
  // The output path has to come last, after the options.
  args.push_back(out.string());
  return args;
}

std::expected<std::optional<Shot>, CaptureError> capture(CaptureMode mode, const std::atomic<bool>& cancel,
                                                        const ScreenshotTool& tool) {
  std::optional<std::uint32_t> display;
  std::optional<DisplayRect> covered;
  if (mode == CaptureMode::screen) {
    // Without a layout function the layout is empty, so the shot goes ahead with no display number
    // and no covered rectangle.
    const ScreenLayout layout = tool.layout ? tool.layout() : ScreenLayout{};
    display = display_under(layout);
    covered = shot_display(layout, display);
  }
  // Must stay in scope until read_png is done, since its destructor deletes the picture file.
  auto folder = CaptureFolder::make();
  if (!folder) return std::unexpected(std::move(folder.error()));
  const std::filesystem::path out = folder->path() / "capture.png";

  auto run = lv_base::run_child({.program = tool.program,
                                 .arguments = screencapture_args(mode, display, out),
                                 .max_output = kMaxHelperOutput,
                                 .time_limit = kHelperLifetime,
                                 .cancel = &cancel,
                                 .cancel_interval = kCancelPoll});
  if (!run) {
    if (run.error().is_not_found()) return std::unexpected(CaptureError{CaptureError::Kind::unavailable, "screencapture is missing"});
    return std::unexpected(CaptureError::failed(fmt::format("cannot start screencapture: {}", run.error().message)));
  }
  using End = lv_base::ChildOutcome::End;
  switch (run->end) {
    case End::cancelled: return std::unexpected(CaptureError{CaptureError::Kind::cancelled, {}});
    case End::out_of_time:
      return std::unexpected(CaptureError::failed("waiting for the capture tool: it ran out of time"));
    case End::too_much_output:
      return std::unexpected(CaptureError::failed("waiting for the capture tool: it wrote where it should not"));
    case End::exited:
    // A helper ended by a signal is not yet a failure: the file it may have left decides below.
    case End::signalled: break;
  }

  // The file counts for more than the exit status: a helper that wrote a picture and then returned
  // nonzero still yields a shot.
  if (non_empty_file(out)) {
    auto picture = read_png(out);
    if (!picture) return std::unexpected(CaptureError::failed(fmt::format("cannot read the capture: {}", picture.error())));
    return Shot{std::move(*picture), covered};
  }
  // In the interactive modes no file is taken as no selection made, so the result is empty rather
  // than an error.
  if (mode != CaptureMode::screen) return std::optional<Shot>{};
  const bool succeeded = run->end == End::exited && run->status == 0;
  return std::unexpected(
      CaptureError::failed(succeeded ? "screencapture produced no image" : "screencapture failed"));
}

}  // namespace lv_capture
