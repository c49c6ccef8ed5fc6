#pragma once
// Video work through the ffmpeg program: trims, joins (with silent sound added to parts that have
// none), frame-by-frame re-encoding through raw RGBA pipes, and posters. Every run is a child started
// from the path `find_ffmpeg` answers, with an argument vector; nothing is cached between operations.
// The operations write the temporary path they are given; renaming it over the destination, or
// removing it, is the caller's (see video.hpp).

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lv_media/video_contract.hpp"

namespace lv_media {

// How long a run may take: a short run (the encoder list, a stream description, a poster) in all; a
// long one (a trim, a join, a silent copy, the children of the frame pump) without a sign of life (its
// output growing, a word on its error output, a frame taken or given). A run past its time is killed.
struct FfmpegTimeouts {
  std::chrono::milliseconds short_run{std::chrono::seconds(60)};
  std::chrono::milliseconds stall{std::chrono::seconds(120)};
};

// The error text of a failed run: the last line of its error output that is not blank, trimmed;
// "failed" when there is none.
std::string last_line(std::string_view error_output);

// The muxer for a path's extension (ASCII case ignored): "mov", "webm", "matroska" for mkv, else "mp4".
std::string ffmpeg_container(const std::filesystem::path& path);

// The video encoder this ffmpeg offers for a container: VP9 for WebM; else libx264, or libopenh264 where
// libx264 is missing.
enum class VideoEncoder { libx264, libopenh264, libvpx_vp9, none };
VideoEncoder pick_encoder(std::string_view encoder_list, std::string_view container);
VideoEncoder has_encoder(const std::filesystem::path& ffmpeg, std::string_view container,
                         const FfmpegTimeouts& timeouts = {});

struct AudioFacts {
  std::uint32_t rate = 0;
  std::string layout;
  bool operator==(const AudioFacts&) const = default;
};
// From the stream description that ffmpeg prints for an input: the first line naming "Audio:".
std::optional<AudioFacts> parse_audio_facts(std::string_view description);
std::optional<AudioFacts> audio_of(const std::filesystem::path& ffmpeg, const std::filesystem::path& media,
                                   const FfmpegTimeouts& timeouts = {});

struct ProbeFacts {
  double duration = 0;  // seconds
  double fps = 0;
};
ProbeFacts parse_probe_facts(std::string_view description);
ProbeFacts probe_ffmpeg(const std::filesystem::path& ffmpeg, const std::filesystem::path& source,
                        const FfmpegTimeouts& timeouts = {});

// The first frame as RGBA of the size ffmpeg decodes it at (odd sizes stay odd).
std::expected<Raster, EngineError> poster_ffmpeg(const std::filesystem::path& source,
                                                 const FfmpegTimeouts& timeouts = {});

// The range [start, start + length) re-encoded into `temporary`. Start and length are already checked.
std::expected<void, EngineError> trim_ffmpeg(const std::filesystem::path& source,
                                             const std::filesystem::path& temporary, double start, double end,
                                             const FfmpegTimeouts& timeouts = {});

// Two or more inputs, streams copied in order into `temporary`, in the container of `destination`.
// Its list file and silent copies live beside `temporary` and are gone when it returns.
std::expected<void, EngineError> concat_ffmpeg(std::span<const std::filesystem::path> inputs,
                                               const std::filesystem::path& destination,
                                               const std::filesystem::path& temporary,
                                               const FfmpegTimeouts& timeouts = {});

// The concat list naming `parts` in order; a path that cannot stand on one line is refused.
std::expected<std::string, EngineError> concat_list(std::span<const std::filesystem::path> parts);

// Decodes every frame of `source`, hands it to `frame`, encodes the answers into `temporary` in the
// container of `destination`, copying the source's sound. Neither child outlives the call.
std::expected<void, EngineError> rewrite_ffmpeg(const std::filesystem::path& source,
                                                const std::filesystem::path& destination,
                                                const std::filesystem::path& temporary,
                                                const FrameFunction& frame, const ProgressFunction& progress,
                                                const FfmpegTimeouts& timeouts = {});

}  // namespace lv_media
