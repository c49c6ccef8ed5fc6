#pragma once
// What the ffmpeg operations share: the program's path, the paths they hand it, and how a run's end
// becomes the operation's answer.

#include <expected>
#include <filesystem>
#include <string_view>

#include "child.hpp"
#include "ffmpeg_args.hpp"
#include "lv_media/ffmpeg_backend.hpp"

namespace lv_media {

// The ffmpeg program, or unsupported format `missing` when there is none.
std::expected<std::filesystem::path, EngineError> ffmpeg_or(std::string_view missing);

// `path` made absolute against the current folder (links are not resolved), so that ffmpeg can take
// it for neither an option ("-x.mp4") nor a protocol ("concat:a.mp4"); a NUL byte is refused.
std::expected<std::filesystem::path, EngineError> media_path(const std::filesystem::path& path);

// A run that writes `output`: it may go on while that file grows. A start failure is an I/O error, any
// other end than exit status 0 encode failed "ffmpeg: {}".
std::expected<void, EngineError> run_writing(const std::filesystem::path& ffmpeg, const ffmpeg_args::Args& args,
                                             const std::filesystem::path& output, const FfmpegTimeouts& timeouts);

// "0.5 s", "120 s": a time limit as the messages name it.
std::string seconds_text(std::chrono::milliseconds limit);

// The text for a failed run: the last line of its error output, or what stopped it.
std::string run_end_text(const RunResult& result, std::chrono::milliseconds limit);

// The H.264 or VP9 encoder for `container`, or encode failed when this ffmpeg has none.
std::expected<VideoEncoder, EngineError> encoder_for(const std::filesystem::path& ffmpeg,
                                                     std::string_view container, const FfmpegTimeouts& timeouts);

}  // namespace lv_media
