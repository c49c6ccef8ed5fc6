/*
 * Makes a uniquely named folder under the private temporary base and deletes it with its contents
 * when the owning object is destroyed. A small file test beside it tells whether the helper left a
 * usable picture there.
 */
#include "capture_folder.hpp"

#include <fmt/format.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "lv_base/private_temp.hpp"

namespace lv_capture {
namespace {

CaptureError no_folder(std::string_view why) {
  return CaptureError::failed(fmt::format("cannot create a temporary folder: {}", why));
}

}  // namespace

std::expected<CaptureFolder, CaptureError> CaptureFolder::make() {
  auto base = lv_base::private_temp_base();
  if (!base) return std::unexpected(no_folder(base.error().message));
  std::string pattern = (*base / "lv-capture-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the buffer must be writable and holds the real path
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(no_folder(std::strerror(errno)));
  return CaptureFolder(pattern);
}

CaptureFolder::~CaptureFolder() {
  std::error_code ignored;
  // A moved-from object has an empty path and deletes nothing; the error code keeps the destructor
  // from throwing.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

bool non_empty_file(const std::filesystem::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

}  // namespace lv_capture
