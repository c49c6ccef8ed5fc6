/*
 * Declares a clipboard whose one field is the poster to the UI thread; each call uses it to open
 * the shell's clipboard anew, so no open handle is kept here.
 */
#pragma once
// The commands' clipboard over the desktop shell's.

#include "clipboard/clipboard.hpp"
#include "lv_shell/clipboard.hpp"

namespace lv_app_lib::clipboard {

class ShellClipboard : public Clipboard {
 public:
  explicit ShellClipboard(lv_shell::PostToUi post) : post_(std::move(post)) {}

  std::expected<std::optional<lv_capture::ClipboardPixels>, ClipboardFault> picture() override;
  std::expected<void, ClipboardFault> put_picture(const lv_engine::Raster& picture) override;
  std::expected<void, ClipboardFault> put_text(const std::string& text) override;
  std::expected<std::optional<std::string>, ClipboardFault> text() override;

 private:
  lv_shell::PostToUi post_;
};

}  // namespace lv_app_lib::clipboard
