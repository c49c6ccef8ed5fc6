/*
 * Serves the commands' clipboard by opening the shell's clipboard for each call and running one
 * piece of work on it. The four methods pass that work as a lambda to with_clipboard, which turns
 * a shell error into a fault whose kind tells which step failed. picture also repacks the shell's
 * image into the capture library's type.
 */
#include "clipboard/shell_clipboard.hpp"

namespace lv_app_lib::clipboard {
namespace {

using Kind = ClipboardFault::Kind;

ClipboardFault fault(Kind kind, lv_shell::ShellError error) { return {kind, std::move(error.message)}; }

// Opening the shell's clipboard is the step that fails as "unavailable"; the work after it is "refused".
template <class Work>
auto with_clipboard(const lv_shell::PostToUi& post, Work work)
    -> std::expected<typename std::invoke_result_t<Work&, const lv_shell::Clipboard&>::value_type,
                     ClipboardFault> {
  auto opened = lv_shell::Clipboard::open(post);
  if (!opened) return std::unexpected(fault(Kind::unavailable, std::move(opened.error())));
  auto done = work(*opened);
  if (!done) return std::unexpected(fault(Kind::refused, std::move(done.error())));
  // A void result has no value to move out, so the choice is made at compile time; with a plain
  // if, the other branch would not compile for the put calls.
  if constexpr (std::is_void_v<typename decltype(done)::value_type>) {
    return {};
  } else {
    return std::move(*done);
  }
}

}  // namespace

std::expected<std::optional<lv_capture::ClipboardPixels>, ClipboardFault> ShellClipboard::picture() {
  auto image = with_clipboard(post_, [](const lv_shell::Clipboard& board) { return board.image(); });
  if (!image) return std::unexpected(std::move(image.error()));
  // The clipboard was opened and read but holds no picture, which is a success with an empty
  // optional.
  if (!*image) return std::optional<lv_capture::ClipboardPixels>{};
  lv_shell::ClipboardImage& rows = **image;
  // The pixel bytes are moved out of the local image, which is not used again.
  return lv_capture::ClipboardPixels{rows.width, rows.height, rows.row_bytes, std::move(rows.bytes)};
}

std::expected<void, ClipboardFault> ShellClipboard::put_picture(const lv_engine::Raster& picture) {
  // The capture by reference relies on with_clipboard running the work before it returns, while
  // picture is still alive.
  return with_clipboard(post_, [&](const lv_shell::Clipboard& board) {
    return board.set_image(picture.width, picture.height, picture.rgba);
  });
}

std::expected<void, ClipboardFault> ShellClipboard::put_text(const std::string& text) {
  return with_clipboard(post_, [&](const lv_shell::Clipboard& board) { return board.set_text(text); });
}

std::expected<std::optional<std::string>, ClipboardFault> ShellClipboard::text() {
  return with_clipboard(post_, [](const lv_shell::Clipboard& board) { return board.text(); });
}

}  // namespace lv_app_lib::clipboard
