#pragma once
// A desktop without a display for the sized operations: one window whose geometry a fake window
// manager changes when asked (or refuses to), a clock that moves only when someone sleeps, and a
// shooter that takes pictures at a fixed number of pixels per point.

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "lv_capture/resizer.hpp"
#include "lv_capture/sized_capture.hpp"
#include "lv_capture/window_list.hpp"
#include "lv_capture/window_waits.hpp"

namespace lv_capture::test {

using namespace std::chrono_literals;

class FakeTimer final : public Timer {
 public:
  std::chrono::steady_clock::time_point now() override { return start + slept; }
  void sleep(std::chrono::milliseconds time) override { slept += time; }
  std::chrono::steady_clock::time_point start{};
  std::chrono::milliseconds slept{0};
};

struct Frame {
  double x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Frame&, const Frame&) = default;
};

// One window of another application on a 1440 × 900 point display, and its window manager.
class FakeDesktop final : public WindowSource, public Resizer, public WindowShooter {
 public:
  static constexpr std::uint64_t kId = 77;
  static constexpr Frame kScreen{0, 0, 1440, 900};

  Frame frame{100, 80, 640, 480};
  bool is_full_screen = false;
  Frame windowed;  // the frame to come back to out of full screen
  bool gone = false;
  bool keeps_full_screen = false;  // never leaves full screen
  bool ignores_position = false;
  bool keeps_on_screen = false;  // moves a window that grows past the screen's right edge
  double min_w = 0, min_h = 0;  // the application's minimum size
  double scale = 1;             // pixels per point of the shots
  bool gone_after_first_shot = false;
  std::vector<Frame> readings;     // frames the window list shows next, one per reading, before `frame`
  std::vector<std::string> calls;  // every request, in order
  int shots = 0;

  WindowInfo info() const { return {kId, 4242, "Editor", "notes.txt", frame.x, frame.y, frame.w, frame.h}; }

  std::vector<RawWindow> on_screen() override {
    if (gone) return {};
    return {raw()};
  }
  std::optional<RawWindow> by_id(std::uint64_t id) override {
    if (gone || id != kId) return std::nullopt;
    if (!readings.empty()) {
      frame = readings.front();
      readings.erase(readings.begin());
    }
    return raw();
  }

  std::expected<void, CaptureError> set_size(const WindowInfo&, double w, double h) override {
    calls.push_back("size " + number(w) + "x" + number(h));
    frame.w = std::max(w, min_w);
    frame.h = std::max(h, min_h);
    if (keeps_on_screen) frame.x = std::min(frame.x, kScreen.w - frame.w);
    return {};
  }
  bool full_screen(const WindowInfo&) override { return is_full_screen; }
  std::expected<void, CaptureError> set_full_screen(const WindowInfo&, bool on) override {
    calls.push_back(on ? "full screen" : "windowed");
    if (keeps_full_screen || on == is_full_screen) return {};
    is_full_screen = on;
    if (on) {
      windowed = frame;
      frame = kScreen;
    } else {
      frame = windowed;
    }
    return {};
  }
  std::expected<void, CaptureError> set_position(const WindowInfo&, double x, double y) override {
    calls.push_back("move " + number(x) + "," + number(y));
    if (!ignores_position) frame.x = x, frame.y = y;
    return {};
  }

  // Each pixel's red is its column (mod 256), so a crop shows which columns it kept.
  std::expected<Picture, CaptureError> grab(const WindowInfo&) override {
    if (gone) return std::unexpected(window_gone());
    ++shots;
    if (gone_after_first_shot) gone = true;
    Picture p{std::uint32_t(std::lround(frame.w * scale)), std::uint32_t(std::lround(frame.h * scale)), {}};
    p.rgba.resize(std::size_t(p.width) * p.height * 4);
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) p.rgba[i] = std::uint8_t((i / 4) % p.width);
    return p;
  }

 private:
  RawWindow raw() const { return {kId, 4242, "Editor", "notes.txt", std::nullopt, frame.x, frame.y, frame.w, frame.h}; }
  static std::string number(double v) {
    std::string text = std::to_string(v);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
  }
};

}  // namespace lv_capture::test
