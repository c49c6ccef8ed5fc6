// The video operations: checks of their arguments, the choice of back end, and the temporary file
// every result passes through. FFmpeg's libraries in process go first; the ffmpeg program takes over
// what they decline, and is the only one asked when LV_VIDEO_BACKEND says "ffmpeg".

#include <cmath>
#include <cstdlib>
#include <optional>
#include <type_traits>

#include "extension.hpp"
#include "libav_backend.hpp"
#include "lv_base/ascii.hpp"
#include "lv_base/regular_file.hpp"
#include "lv_media/ffmpeg_backend.hpp"
#include "lv_media/ffmpeg_locator.hpp"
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

void drop_attempt(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// The in-process attempt's answer where it gave one: a result or a final error.
template <typename Value>
std::expected<Value, EngineError> answer_of(std::expected<Value, Fail> attempt) {
  if (!attempt) return std::unexpected(attempt.error().error());
  if constexpr (std::is_void_v<Value>)
    return {};
  else
    return std::move(*attempt);
}

// The in-process attempt's answer, or none when it declined and the program is to be asked; what the
// attempt left at `temporary` is removed first. A decline with no program to ask is the failure
// `missing` makes of "video: " and the reason.
template <typename Value>
std::optional<std::expected<Value, EngineError>> in_process(std::expected<Value, Fail> attempt,
                                                            const std::filesystem::path& temporary,
                                                            EngineError (*missing)(std::string)) {
  if (attempt || attempt.error().is_final()) return answer_of(std::move(attempt));
  drop_attempt(temporary);
  if (!find_ffmpeg()) return std::unexpected(missing("video: " + attempt.error().message()));
  return std::nullopt;
}

// The re-encoding of `rewrite_video` and of a crop's second stage: `in_process` is the attempt in
// process, `frame` what the program is given.
template <typename InProcess>
std::expected<void, EngineError> rewrite_inner(const std::filesystem::path& source,
                                               const std::filesystem::path& destination,
                                               const std::filesystem::path& temporary, InProcess in_process_attempt,
                                               const FrameFunction& frame, const ProgressFunction& progress) {
  if (!force_ffmpeg())
    if (auto done = in_process(in_process_attempt(), temporary, EngineError::encode)) return *done;
  return rewrite_ffmpeg(source, destination, temporary, frame, progress);
}

std::expected<void, EngineError> rewrite_cut_inner(const std::filesystem::path& source,
                                                   const std::filesystem::path& destination,
                                                   const std::filesystem::path& temporary,
                                                   const CutAndOverlayFor& change, const ProgressFunction& progress) {
  return rewrite_inner(
      source, destination, temporary,
      [&] { return libav::rewrite_planar(source, destination, temporary, change, progress); },
      rgba_frames(change), progress);
}

}  // namespace

std::expected<void, EngineError> trim_video(const std::filesystem::path& source,
                                            const std::filesystem::path& destination, double start,
                                            double end) {
  if (auto checked = check_source(source); !checked) return checked;
  if (!std::isfinite(start) || start < 0) start = 0;
  if (!std::isfinite(end) || end - start < 0.05)
    return std::unexpected(EngineError::unsupported("nothing left to keep"));
  return write_through_temporary(destination, [&](const std::filesystem::path& temporary) {
    if (!force_ffmpeg())
      if (auto done = in_process(libav::trim(source, temporary, start, end), temporary, EngineError::encode))
        return *done;
    return trim_ffmpeg(source, temporary, start, end);
  });
}

std::expected<void, EngineError> crop_video(const std::filesystem::path& source,
                                            const std::filesystem::path& destination, const CropRect& rect) {
  if (auto checked = check_source(source); !checked) return checked;
  if (!crop_rect_is_valid(rect))
    return std::unexpected(EngineError::unsupported("the part to keep is outside the video"));
  return write_through_temporary(destination, [&](const std::filesystem::path& temporary) {
    // A declined crop goes on to the re-encoding, which has its own choice of back end.
    if (!force_ffmpeg()) {
      auto cropped = libav::crop(source, temporary, rect);
      if (cropped || cropped.error().is_final()) return answer_of(std::move(cropped));
      drop_attempt(temporary);
    }
    return rewrite_cut_inner(
        source, destination, temporary,
        [&rect](std::uint32_t width, std::uint32_t height) -> std::expected<CutAndOverlay, EngineError> {
          auto box = crop_inner_box(rect, width, height);
          if (!box) return std::unexpected(std::move(box.error()));
          return CutAndOverlay{*box, {}};
        },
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
  return write_through_temporary(
      destination, [&](const std::filesystem::path& temporary) -> std::expected<void, EngineError> {
        if (inputs.size() > 1) {
          if (!force_ffmpeg())
            if (auto done = in_process(libav::concat(inputs, temporary), temporary, EngineError::encode))
              return *done;
          return concat_ffmpeg(inputs, destination, temporary);
        }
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
    return rewrite_inner(
        source, destination, temporary,
        [&] { return libav::rewrite(source, destination, temporary, frame, progress); }, frame, progress);
  });
}

std::expected<void, EngineError> rewrite_video_cut(const std::filesystem::path& source,
                                                   const std::filesystem::path& destination,
                                                   const CutAndOverlayFor& change, const ProgressFunction& progress) {
  if (auto checked = check_source(source); !checked) return checked;
  return write_through_temporary(destination, [&](const std::filesystem::path& temporary) {
    return rewrite_cut_inner(source, destination, temporary, change, progress);
  });
}

std::expected<Raster, EngineError> video_poster(const std::filesystem::path& source) {
  if (auto checked = check_source(source); !checked) return std::unexpected(std::move(checked.error()));
  if (!force_ffmpeg())
    if (auto done = in_process(libav::poster(source), {}, EngineError::decode))  // a poster writes nothing
      return std::move(*done);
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
