/*
 * Finds the program's own document windows and changes them through the shell. Each shell request
 * is run on the UI thread, and the calling thread builds its result from the answer.
 * own_document_windows yields pairs of label and id, and own_label matches a listed window against
 * them to get the label by which the shell knows it. The setters of OwnResizer share ask, which
 * turns a failed post and a shell refusal alike into a capture error.
 */
#include "capture/own_windows.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include "capture/offered_windows.hpp"
#include "commands/command.hpp"

namespace lv_app_lib::capture {
namespace {

using lv_capture::CaptureError;
using windows::ShellError;
using windows::WindowHost;

// The request posted to the UI thread; only a failure to post it, or the shell's refusal, fails.
template <class Request>
std::expected<void, CaptureError> ask(commands::Context& ctx, const std::shared_ptr<WindowHost>& host,
                                      const std::string& label, std::string_view failure, Request request) {
  // The result is nested: the outer layer tells whether the request was run, the inner one what
  // the shell answered, so both are checked before success is returned. Host and label are
  // captured by value, so the posted closure owns what it uses.
  auto done = ctx.run_on_ui([host, label, request]() -> std::expected<void, ShellError> { return request(*host, label); });
  if (!done) return std::unexpected(CaptureError::failed(fmt::format(fmt::runtime(failure), done.error().message)));
  if (!*done) return std::unexpected(CaptureError::failed(fmt::format(fmt::runtime(failure), done->error().message)));
  return {};
}

// The window list counts X pixels; the shell places and sizes windows in points.
std::expected<double, ShellError> points_per_pixel(WindowHost& host, const std::string& label) {
  auto scale = host.scale_factor(label);
  if (!scale) return std::unexpected(std::move(scale.error()));
  // A scale of 2 gives 0.5, so a width of 800 pixels becomes 400 points. A scale of zero or less
  // counts as 1, which avoids a division by zero.
  return *scale > 0 ? 1.0 / *scale : 1.0;
}

}  // namespace

std::vector<OwnWindow> own_document_windows(commands::Context& ctx, const std::shared_ptr<WindowHost>& host,
                                            const std::string& caller) {
  auto own = ctx.run_on_ui([host, caller] {
    std::vector<OwnWindow> found;
    for (std::string& label : other_workspaces(host->labels(), caller)) {
      // A window without a native id is skipped, since it could not be matched against the window
      // list.
      if (auto id = host->native_id(label)) found.push_back({std::move(label), *id});
    }
    return found;
  });
  // A request that could not be run reads as "no own windows" rather than as an error.
  return own ? std::move(*own) : std::vector<OwnWindow>{};
}

std::optional<std::string> own_label(const std::vector<OwnWindow>& own, const lv_capture::WindowInfo& window) {
  // Ids are compared only within this process, so another application's window is never taken for
  // an own one.
  if (window.pid != std::uint32_t(::getpid())) return std::nullopt;
  for (const OwnWindow& each : own) {
    if (each.id == window.id) return each.label;
  }
  return std::nullopt;
}

std::expected<void, CaptureError> OwnResizer::set_size(const lv_capture::WindowInfo&, double width, double height) {
  return ask(ctx_, host_, label_, "cannot resize the window: {}",
             [width, height](WindowHost& h, const std::string& l) -> std::expected<void, ShellError> {
               // The scale is read in the same UI call that sets the size, so no second trip to
               // the UI thread lies between the two.
               auto per_pixel = points_per_pixel(h, l);
               if (!per_pixel) return std::unexpected(std::move(per_pixel.error()));
               return h.set_size(l, width * *per_pixel, height * *per_pixel);
             });
}

bool OwnResizer::full_screen(const lv_capture::WindowInfo&) {
  auto answer = ctx_.run_on_ui([host = host_, label = label_] { return host->is_full_screen(label); });
  // True needs three things: the request ran, the shell answered, and the answer was yes. A
  // failure at either of the first two steps therefore reads as "not full screen".
  return answer && *answer && **answer;
}

std::expected<void, CaptureError> OwnResizer::set_full_screen(const lv_capture::WindowInfo&, bool on) {
  return ask(ctx_, host_, label_, "cannot change full screen: {}",
             [on](WindowHost& h, const std::string& l) { return h.set_full_screen(l, on); });
}

std::expected<void, CaptureError> OwnResizer::set_position(const lv_capture::WindowInfo&, double x, double y) {
  return ask(ctx_, host_, label_, "cannot move the window: {}",
             [x, y](WindowHost& h, const std::string& l) -> std::expected<void, ShellError> {
               auto per_pixel = points_per_pixel(h, l);
               if (!per_pixel) return std::unexpected(std::move(per_pixel.error()));
               return h.set_position(l, x * *per_pixel, y * *per_pixel);
             });
}

}  // namespace lv_app_lib::capture
