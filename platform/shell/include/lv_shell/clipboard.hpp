#pragma once
// The system clipboard (the CLIPBOARD selection) for text and pictures. The toolkit's clipboard lives
// on the UI thread: every call hands its work there and waits for the answer, so call these from
// worker threads only, never from the UI thread itself (it would wait for itself).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lv_shell/error.hpp"

struct _GtkClipboard;

namespace lv_shell {

// Queues a task on the UI thread; Shell::post_to_ui in the program.
using PostToUi = std::function<std::expected<void, ShellError>(std::function<void()>)>;

// Straight-alpha RGBA rows; each starts `row_bytes` after the one before, and the last one may end
// right after its pixels.
struct ClipboardImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t row_bytes = 0;
  std::vector<std::uint8_t> bytes;
};

class Clipboard {
 public:
  // Reaches the clipboard of the default display; fails when the UI thread takes no more work or
  // there is no display.
  static std::expected<Clipboard, ShellError> open(PostToUi post);

  // Offers the text (UTF-8) to other programs until something else is copied.
  std::expected<void, ShellError> set_text(const std::string& text) const;
  // Offers a width × height picture of tightly packed straight-alpha RGBA, in every picture format the
  // toolkit can write (PNG among them).
  std::expected<void, ShellError> set_image(std::uint32_t width, std::uint32_t height,
                                            std::span<const std::uint8_t> rgba) const;
  // None when the clipboard holds no text, or none that can be read as text.
  std::expected<std::optional<std::string>, ShellError> text() const;
  // None when the clipboard holds no picture the toolkit can read.
  std::expected<std::optional<ClipboardImage>, ShellError> image() const;

 private:
  Clipboard(PostToUi post, _GtkClipboard* native) : post_(std::move(post)), native_(native) {}
  PostToUi post_;
  _GtkClipboard* native_;  // owned by the toolkit for the whole run
};

}  // namespace lv_shell
