#pragma once
// The system clipboard as the commands use it. Each call reaches the clipboard afresh and lets go of it
// when done: nothing is held between commands. Over the desktop shell in the program
// (shell_clipboard.hpp); over a fake in tests. Worker threads only: the shell's clipboard lives on the UI
// thread, and a call waits for it.

#include <expected>
#include <optional>
#include <string>

#include "lv_app_lib/cmd_error.hpp"
#include "lv_capture/clipboard.hpp"
#include "lv_engine/raster.hpp"

namespace lv_app_lib::clipboard {

using lv_capture::ClipboardFault;

class Clipboard : public lv_capture::ClipboardReader {
 public:
  virtual std::expected<void, ClipboardFault> put_picture(const lv_engine::Raster& picture) = 0;
  virtual std::expected<void, ClipboardFault> put_text(const std::string& text) = 0;
  // None when the clipboard holds no text.
  virtual std::expected<std::optional<std::string>, ClipboardFault> text() = 0;
};

// The picture on the clipboard as it is: "io", "clipboard unavailable: {}" or "could not write to
// clipboard: {}".
std::expected<void, CmdError> write_clipboard(Clipboard& clipboard, const lv_engine::Raster& picture);
// The same for text.
std::expected<void, CmdError> write_clipboard_text(Clipboard& clipboard, const std::string& text);
// The clipboard's text; none when it holds no text or cannot be read, "io", "clipboard unavailable:
// {}" only when it cannot be reached.
std::expected<std::optional<std::string>, CmdError> read_clipboard_text(Clipboard& clipboard);

}  // namespace lv_app_lib::clipboard
