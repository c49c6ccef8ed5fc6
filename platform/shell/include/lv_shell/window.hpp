#pragma once
// A handle to one window by its label. It does not keep the window alive: once the window is gone,
// the plain calls do nothing, `exists()` says false and the calls that answer fail with the shell's
// text. UI thread only.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "lv_shell/error.hpp"
#include "lv_shell/file_choice.hpp"
#include "lv_shell/monitor.hpp"

namespace lv_shell {

class Shell;

// The edge or corner a resize drag takes hold of.
enum class ResizeEdge { north, north_east, east, south_east, south, south_west, west, north_west };

class Window {
 public:
  Window(Shell& shell, std::string label) : shell_(&shell), label_(std::move(label)) {}

  const std::string& label() const { return label_; }
  bool exists() const;
  void set_title(const std::string& title) const;
  std::string title() const;
  void close() const;  // destroys the window at once, without a close request

  // --- queries (physical pixels) ---
  std::expected<bool, ShellError> is_focused() const;
  std::expected<bool, ShellError> is_full_screen() const;
  std::expected<bool, ShellError> is_visible() const;
  std::expected<bool, ShellError> is_minimized() const;
  std::expected<double, ShellError> scale_factor() const;
  std::expected<PixelPoint, ShellError> outer_position() const;
  std::expected<PixelSize, ShellError> outer_size() const;
  std::expected<PixelSize, ShellError> inner_size() const;
  // Where the content area (inside the window manager's frame) starts on the screen.
  std::expected<PixelPoint, ShellError> inner_position() const;
  // The screen that holds most of the window; none before the window is on a screen.
  std::expected<std::optional<Monitor>, ShellError> current_monitor() const;
  // The X window the window manager lists for it (other programs' window lists name it so).
  std::expected<std::uint64_t, ShellError> native_id() const;

  // --- requests (logical points) ---
  std::expected<void, ShellError> unminimize() const;
  std::expected<void, ShellError> show() const;
  std::expected<void, ShellError> hide() const;
  std::expected<void, ShellError> focus() const;
  std::expected<void, ShellError> center() const;
  std::expected<void, ShellError> set_position(double x, double y) const;
  std::expected<void, ShellError> set_size(double width, double height) const;
  std::expected<void, ShellError> set_full_screen(bool full_screen) const;
  // Faded: invisible and click-through; the pointer reaches whatever is below.
  std::expected<void, ShellError> set_faded(bool faded) const;
  // The pointer passes through the window to whatever lies below, which the window still shows.
  std::expected<void, ShellError> set_ignores_cursor(bool ignore) const;
  // Whether the window may take the keyboard when clicked or asked to.
  std::expected<void, ShellError> set_focusable(bool focusable) const;
  // Above the other windows of its layer.
  std::expected<void, ShellError> raise() const;
  // Kept above the window labelled `base` whatever raises that one, a window manager's raise on a click
  // included; none lets it go.
  std::expected<void, ShellError> keep_over(const std::optional<std::string>& base) const;
  // Hands the pointer to the window manager to move or resize the window, as a press on its frame would.
  std::expected<void, ShellError> start_move_drag() const;
  std::expected<void, ShellError> start_resize_drag(ResizeEdge edge) const;

  // --- dialogs ---
  // Shows the dialog over the window (on its own once the window is gone) and returns at once; `done`
  // runs once, when the dialog closes, unless the program ends first.
  void choose_paths(const FileChoice& choice, ChosenPaths done) const;
  void show_message(const MessageBox& box, std::function<void()> done) const;

 private:
  Shell* shell_;
  std::string label_;
};

}  // namespace lv_shell
