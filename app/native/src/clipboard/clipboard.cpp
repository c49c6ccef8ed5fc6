/*
 * Carries out the commands' clipboard calls and turns clipboard faults into command errors with
 * the code "io". A failed write is reported whatever its kind, and the kind decides the wording. A
 * failed read is reported only when the clipboard is unavailable.
 */
#include "clipboard/clipboard.hpp"

namespace lv_app_lib::clipboard {
namespace {

CmdError unavailable(const ClipboardFault& fault) {
  return {ErrorCode::io, "clipboard unavailable: " + fault.text};
}

CmdError write_failure(const ClipboardFault& fault) {
  // An unreachable clipboard gets the same message here as in a read.
  if (fault.kind == ClipboardFault::Kind::unavailable) return unavailable(fault);
  return {ErrorCode::io, "could not write to clipboard: " + fault.text};
}

}  // namespace

std::expected<void, CmdError> write_clipboard(Clipboard& clipboard, const lv_engine::Raster& picture) {
  if (auto put = clipboard.put_picture(picture); !put) return std::unexpected(write_failure(put.error()));
  return {};
}

std::expected<void, CmdError> write_clipboard_text(Clipboard& clipboard, const std::string& text) {
  if (auto put = clipboard.put_text(text); !put) return std::unexpected(write_failure(put.error()));
  return {};
}

std::expected<std::optional<std::string>, CmdError> read_clipboard_text(Clipboard& clipboard) {
  auto text = clipboard.text();
  // Success may hold an empty optional, which is passed on as "no text".
  if (text) return std::move(*text);
  // Whatever else went wrong reads as "no text": the editor then simply has nothing to paste.
  if (text.error().kind == ClipboardFault::Kind::unavailable)
    return std::unexpected(unavailable(text.error()));
  return std::optional<std::string>{};
}

}  // namespace lv_app_lib::clipboard
