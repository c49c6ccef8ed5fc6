#include "lv_capture/window_list.hpp"

#include <algorithm>

namespace lv_capture {
namespace {

// A missing alpha is an opaque window; a not-a-number one is not greater than 0 and so invisible.
bool shows(const RawWindow& raw) { return raw.ordinary && (!raw.alpha || *raw.alpha > 0); }

WindowInfo info(const RawWindow& raw) {
  return {raw.id, raw.pid.value_or(0), raw.app, raw.title, raw.x, raw.y, raw.w, raw.h};
}

}  // namespace

std::vector<WindowInfo> visible_windows(const std::vector<RawWindow>& raw) {
  std::vector<WindowInfo> windows;
  for (const RawWindow& each : raw) {
    if (shows(each)) windows.push_back(info(each));
  }
  return windows;
}

std::vector<WindowInfo> list_with_own(WindowSource& source) {
  std::vector<WindowInfo> windows = visible_windows(source.on_screen());
  // Written so that a not-a-number side fails the test.
  std::erase_if(windows, [](const WindowInfo& w) { return !(w.w >= kMinListedSide && w.h >= kMinListedSide); });
  return windows;
}

std::vector<WindowInfo> list(WindowSource& source, std::uint32_t own_pid) {
  std::vector<WindowInfo> windows = list_with_own(source);
  std::erase_if(windows, [own_pid](const WindowInfo& w) { return w.pid == own_pid; });
  return windows;
}

std::optional<WindowInfo> window(WindowSource& source, std::uint64_t id) {
  const std::optional<RawWindow> raw = source.by_id(id);
  if (!raw || raw->id != id || !shows(*raw)) return std::nullopt;
  return info(*raw);
}

}  // namespace lv_capture
