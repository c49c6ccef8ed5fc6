/*
 * Stands in for the desktop's windows in tests by answering each query from a map of records keyed
 * by label. Queries and setters look the record up first, so a missing or unanswerable window
 * gives an error and leaves no trace. Setters write the new value back into the record, which
 * later queries and the test then see. Emitted events sit behind a mutex, while the records,
 * requests and timers have none and must not be touched from two threads at once. Delayed tasks
 * queue up and run only through the two run methods.
 */
#pragma once
// A window host without a display: windows are records the test sets up and reads back, events and
// requests are recorded, and timers run when the test says so.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "windows/window_host.hpp"

namespace lv_app_lib::testing {

using lv_shell::ShellError;
using windows::WindowRequest;

// The state of one window, which a test edits directly to set a scene. The defaults describe a
// visible, unfocused window of 1280 x 800 pixels at scale 1.
struct FakeWindow {
  bool focused = false;
  bool full_screen = false;
  bool faded = false;
  bool hidden = false;
  bool minimized = false;
  bool unanswerable = false;  // its queries and requests fail, as for a window on its way out
  bool immovable = false;     // only its position and size requests fail
  double scale = 1.0;
  lv_shell::PixelPoint position;  // physical
  lv_shell::PixelSize size{1280, 800};
  // Left empty, the monitor query still succeeds and answers that the window is on no monitor.
  std::optional<lv_shell::Monitor> monitor;
  std::optional<std::uint64_t> native_id;
};

// One recorded event. Equality covers all three texts, so a test can compare whole lists.
struct Emitted {
  std::string label;
  std::string event;
  std::string payload;
  friend bool operator==(const Emitted&, const Emitted&) = default;
};

class FakeWindowHost final : public windows::WindowHost {
 public:
  // Being ordered, the map fixes the order of labels(). Its nodes do not move, so a pointer from
  // find() survives the opening of other windows.
  std::map<std::string, FakeWindow> windows;
  std::vector<lv_shell::Monitor> screens;
  std::vector<std::string> refused_labels;  // opening these fails
  // Requests are only noted here: none of them changes a flag in the window's record.
  std::vector<std::pair<std::string, WindowRequest>> requests;
  // Width and height as the caller gave them, before scaling and rounding.
  std::vector<std::tuple<std::string, double, double>> sizes_asked;
  int exit_requests = 0;

  std::vector<std::string> labels() const override {
    std::vector<std::string> labels;
    for (const auto& [label, window] : windows) labels.push_back(label);
    return labels;
  }
  // Looks only for the record, so an unanswerable window still exists here and in labels()
  // although its queries fail.
  bool exists(const std::string& label) const override { return windows.contains(label); }
  // A refused label leaves the map as it was. Opening a label that is already there replaces its
  // record with a default one.
  std::expected<void, ShellError> open_document_window(const std::string& label) override {
    if (std::find(refused_labels.begin(), refused_labels.end(), label) != refused_labels.end()) {
      return std::unexpected(ShellError{"the application is exiting"});
    }
    windows[label] = FakeWindow{};
    return {};
  }
  std::expected<bool, ShellError> is_focused(const std::string& label) override {
    auto window = find(label);
    if (!window) return std::unexpected(window.error());
    return (*window)->focused;
  }
  std::expected<bool, ShellError> is_full_screen(const std::string& label) override {
    auto window = find(label);
    if (!window) return std::unexpected(window.error());
    return (*window)->full_screen;
  }
  std::expected<bool, ShellError> is_visible(const std::string& label) override {
    auto window = find(label);
    if (!window) return std::unexpected(window.error());
    return !(*window)->hidden;
  }
  std::expected<bool, ShellError> is_minimized(const std::string& label) override {
    auto window = find(label);
    if (!window) return std::unexpected(window.error());
    return (*window)->minimized;
  }
  std::expected<double, ShellError> scale_factor(const std::string& label) override {
    auto window = find(label);
    if (!window) return std::unexpected(window.error());
    return (*window)->scale;
  }
  std::expected<lv_shell::PixelPoint, ShellError> outer_position(const std::string& label) override {
    auto window = find(label);
    if (!window) return std::unexpected(window.error());
    return (*window)->position;
  }
  // Windows have no frame here, so the outer and the inner size are the same.
  std::expected<lv_shell::PixelSize, ShellError> outer_size(const std::string& label) override {
    return inner_size(label);
  }
  std::expected<lv_shell::PixelSize, ShellError> inner_size(const std::string& label) override {
    auto window = find(label);
    if (!window) return std::unexpected(window.error());
    return (*window)->size;
  }
  // No frame: the content starts where the window does.
  std::expected<lv_shell::PixelPoint, ShellError> inner_position(const std::string& label) override {
    return outer_position(label);
  }
  // Two layers: the outer result tells whether the window answered, the inner optional whether it
  // is on a monitor.
  std::expected<std::optional<lv_shell::Monitor>, ShellError> current_monitor(const std::string& label) override {
    auto window = find(label);
    if (!window) return std::unexpected(window.error());
    return (*window)->monitor;
  }
  std::vector<lv_shell::Monitor> monitors() override { return screens; }
  // There is no error to return here, so a window that is gone and one without an id both give an
  // empty answer.
  std::optional<std::uint64_t> native_id(const std::string& label) override {
    auto window = find(label);
    return window ? (*window)->native_id : std::nullopt;
  }
  std::expected<void, ShellError> request(const std::string& label, WindowRequest request) override {
    auto window = find(label);
    if (!window) return std::unexpected(window.error());
    requests.emplace_back(label, request);
    return {};
  }
  // Takes scaled points and stores physical pixels: x = 10.5 at scale 1.5 is 15.75 and becomes 16.
  std::expected<void, ShellError> set_position(const std::string& label, double x, double y) override {
    auto window = find_movable(label);
    if (!window) return std::unexpected(window.error());
    (*window)->position = {physical(x, (*window)->scale), physical(y, (*window)->scale)};
    return {};
  }
  std::expected<void, ShellError> set_size(const std::string& label, double width, double height) override {
    auto window = find_movable(label);
    if (!window) return std::unexpected(window.error());
    // Noted after the lookup, so a size refused by an immovable window does not appear in the
    // list.
    sizes_asked.emplace_back(label, width, height);
    (*window)->size = {physical(width, (*window)->scale), physical(height, (*window)->scale)};
    return {};
  }
  std::expected<void, ShellError> set_full_screen(const std::string& label, bool full_screen) override {
    auto window = find(label);
    if (!window) return std::unexpected(window.error());
    (*window)->full_screen = full_screen;
    return {};
  }
  std::expected<void, ShellError> set_faded(const std::string& label, bool faded) override {
    auto window = find(label);
    if (!window) return std::unexpected(window.error());
    (*window)->faded = faded;
    return {};
  }
  // Does not look the label up: an event for a window that was never opened is recorded too, and
  // the call succeeds.
  std::expected<void, ShellError> emit(const std::string& label, std::string_view event,
                                       std::string_view payload_json) override {
    std::lock_guard lock(emitted_mutex_);
    emitted_.push_back({label, std::string(event), std::string(payload_json)});
    return {};
  }
  void request_exit() override { ++exit_requests; }
  // The delay is stored for timer_delays() and never waited for.
  void after(std::chrono::milliseconds delay, std::function<void()> task) override {
    timers_.emplace_back(delay, std::move(task));
  }

  std::vector<Emitted> emitted() const {
    std::lock_guard lock(emitted_mutex_);
    return emitted_;
  }
  // The delays of the timers not yet run.
  std::vector<std::chrono::milliseconds> timer_delays() const {
    std::vector<std::chrono::milliseconds> delays;
    for (const auto& timer : timers_) delays.push_back(timer.first);
    return delays;
  }
  // Needs at least one pending timer. First means started first, not due first. The entry leaves
  // the list before its task runs, because the task may call after() and so change the vector.
  void run_first_timer() {
    auto first = std::move(timers_.front());
    timers_.erase(timers_.begin());
    first.second();
  }
  // Timers left pending hold tasks that may hold this host: a test drops them so that the host goes.
  void forget_timers() { timers_.clear(); }
  // Runs the timers started so far, in the order they were started; those they start wait.
  void run_timers() {
    // Moving the list out lets tasks call after() without disturbing the loop; what they add stays
    // in timers_ for the next run.
    auto due = std::move(timers_);
    // A moved-from vector has no promised content, so it is emptied explicitly.
    timers_.clear();
    for (auto& timer : due) timer.second();
  }

 private:
  // Rounds to the nearest pixel, with halves going away from zero: 0.5 becomes 1 and -0.5 becomes
  // -1.
  static int physical(double points, double scale) { return static_cast<int>(std::lround(points * scale)); }

  // The pointer leads into the map, so changes through it are changes to the record. It holds
  // until that record is erased.
  std::expected<FakeWindow*, ShellError> find(const std::string& label) {
    auto found = windows.find(label);
    if (found == windows.end() || found->second.unanswerable) {
      return std::unexpected(ShellError{"window " + label + " is gone"});
    }
    return &found->second;
  }

  // A failed lookup passes through with its own error; the refusal is only for a window that does
  // answer.
  std::expected<FakeWindow*, ShellError> find_movable(const std::string& label) {
    auto window = find(label);
    if (window && (*window)->immovable) return std::unexpected(ShellError{"the window manager refused"});
    return window;
  }

  mutable std::mutex emitted_mutex_;
  std::vector<Emitted> emitted_;
  // Kept in the order of starting, whatever the delays.
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> timers_;
};

}  // namespace lv_app_lib::testing
