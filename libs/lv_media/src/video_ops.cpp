// The video operations: checks of their arguments, and the temporary file every result passes through.

#include <cmath>
#include <cstdlib>

#include "lv_base/ascii.hpp"
#include "lv_base/regular_file.hpp"
#include "extension.hpp"
#include "lv_media/ffmpeg_backend.hpp"
#include "lv_media/video.hpp"
#include "temporary_output.hpp"

namespace lv_media {
namespace {

// A source must be a regular file: ffmpeg would wait forever on a named pipe and read a device without
// end.
std::expected<void, EngineError> check_source(const std::filesystem::path& source) {
  auto opened = lv_base::RegularFile::open(source);
  if (!opened) return std::unexpected(EngineError::io(std::move(opened.error())));
  return {};
}

}  // namespace

std::expected<void, EngineError> trim_video(const std::filesystem::path& source,
                                            const std::filesystem::path& destination, double start, double end) {
  if (auto checked = check_source(source); !checked) return checked;
  if (!std::isfinite(start) || start < 0) start = 0;
  if (!std::isfinite(end) || end - start < 0.05) return std::unexpected(EngineError::unsupported("nothing left to keep"));
  return write_through_temporary(destination, [&](const std::filesystem::path& temporary) {
    return trim_ffmpeg(source, temporary, start, end);
  });
}

std::expected<void, EngineError> crop_video(const std::filesystem::path& source,
                                            const std::filesystem::path& destination, const CropRect& rect) {
  if (auto checked = check_source(source); !checked) return checked;
  if (!crop_rect_is_valid(rect))
    return std::unexpected(EngineError::unsupported("the part to keep is outside the video"));
  return write_through_temporary(destination, [&](const std::filesystem::path& temporary) {
    return rewrite_ffmpeg(
        source, destination, temporary,
        [&rect](std::uint64_t, Raster frame) { return crop_inner(rect, frame); },
        [](float) { return true; });  // a crop cannot be cancelled
  });
}

std::expected<void, EngineError> concat_videos(std::span<const std::filesystem::path> inputs,
                                               const std::filesystem::path& destination) {
  if (inputs.empty()) return std::unexpected(EngineError::unsupported("no video to join"));
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(destination, error))) {
    lv_base::IoError exists = lv_base::IoError::from(std::make_error_code(std::errc::file_exists));
    exists.message = "the destination already exists";
    return std::unexpected(EngineError::io(std::move(exists)));
  }
  for (const std::filesystem::path& input : inputs)
    if (auto checked = check_source(input); !checked) return checked;
  return write_through_temporary(destination, [&](const std::filesystem::path& temporary) -> std::expected<void, EngineError> {
    if (inputs.size() > 1) return concat_ffmpeg(inputs, destination, temporary);
    std::error_code copy_error;
    std::filesystem::copy_file(inputs.front(), temporary, copy_error);
    if (copy_error) return std::unexpected(EngineError::io(lv_base::IoError::from(copy_error)));
    return {};
  });
}

std::expected<void, EngineError> rewrite_video(const std::filesystem::path& source,
                                               const std::filesystem::path& destination,
                                               const FrameFunction& frame, const ProgressFunction& progress) {
  if (auto checked = check_source(source); !checked) return checked;
  return write_through_temporary(destination, [&](const std::filesystem::path& temporary) {
    return rewrite_ffmpeg(source, destination, temporary, frame, progress);
  });
}

std::expected<Raster, EngineError> video_poster(const std::filesystem::path& source) {
  if (auto checked = check_source(source); !checked) return std::unexpected(std::move(checked.error()));
  return poster_ffmpeg(source);
}

bool is_annotatable_video(const std::filesystem::path& path) {
  const std::string extension = lower_extension(path);
  return extension == "mp4" || extension == "m4v" || extension == "mov";
}

bool force_ffmpeg() {
  const char* value = std::getenv("LV_VIDEO_BACKEND");
  if (value == nullptr) return false;
  const std::string_view text(value);
  return text.size() == 6 && lv_base::ascii::starts_with_ignoring_case(text, "ffmpeg");
}

}  // namespace lv_media
