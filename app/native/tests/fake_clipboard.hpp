#pragma once
// A clipboard in memory that holds text or a picture, as the system one does, and can be told to be
// out of reach or to refuse what is asked of it.

#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "clipboard/clipboard.hpp"

namespace lv_app_lib::testing {

class FakeClipboard : public clipboard::Clipboard {
 public:
  using Content = std::variant<std::monostate, std::string, lv_capture::ClipboardPixels>;
  using Fault = std::optional<lv_capture::ClipboardFault>;

  std::expected<std::optional<lv_capture::ClipboardPixels>, clipboard::ClipboardFault> picture() override {
    std::lock_guard lock(mutex_);
    if (fault) return std::unexpected(*fault);
    if (auto* pixels = std::get_if<lv_capture::ClipboardPixels>(&content)) return *pixels;
    return std::nullopt;
  }
  std::expected<void, clipboard::ClipboardFault> put_picture(const lv_engine::Raster& picture) override {
    std::lock_guard lock(mutex_);
    if (fault) return std::unexpected(*fault);
    content = lv_capture::ClipboardPixels{picture.width, picture.height, std::size_t{picture.width} * 4,
                                          picture.rgba};
    return {};
  }
  std::expected<void, clipboard::ClipboardFault> put_text(const std::string& text) override {
    std::lock_guard lock(mutex_);
    if (fault) return std::unexpected(*fault);
    content = text;
    return {};
  }
  std::expected<std::optional<std::string>, clipboard::ClipboardFault> text() override {
    std::lock_guard lock(mutex_);
    if (fault) return std::unexpected(*fault);
    if (auto* text = std::get_if<std::string>(&content)) return *text;
    return std::nullopt;
  }

  // Touched by the test only while no call runs.
  Content content;
  Fault fault;

 private:
  std::mutex mutex_;
};

}  // namespace lv_app_lib::testing
