#pragma once
// The private "lv-capture-" folder the screen-grab helper writes its picture into.

#include <expected>
#include <filesystem>
#include <utility>

#include "lv_capture/capture_error.hpp"

namespace lv_capture {

// The folder and all in it go when the capture ends, however it ends.
class CaptureFolder {
 public:
  // "cannot create a temporary folder: {}" when it cannot be made.
  static std::expected<CaptureFolder, CaptureError> make();
  CaptureFolder(CaptureFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  CaptureFolder(const CaptureFolder&) = delete;
  CaptureFolder& operator=(const CaptureFolder&) = delete;
  CaptureFolder& operator=(CaptureFolder&&) = delete;
  ~CaptureFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit CaptureFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// A regular file with something in it: what the helper leaves when it took a picture.
bool non_empty_file(const std::filesystem::path& file);

}  // namespace lv_capture
