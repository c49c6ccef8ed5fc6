// The two single-run jobs of the ffmpeg back end: the first frame as a picture, and a cut.

#include <fmt/format.h>

#include <future>

#include "ffmpeg_runs.hpp"
#include "lv_engine/png_read.hpp"
#include "movie_tracks.hpp"

namespace lv_media {
namespace {

// The PNG decoder may use at most this much memory for the poster's pixels.
constexpr std::uint64_t kPosterMemory = std::uint64_t{512} << 20;

// What ffmpeg tells of a movie before a cut: a range that starts past its last frame, or a movie of no
// picture at all, is cut without complaint into a file of headers alone.
struct Described {
  bool recognised = false;  // read as a movie: ffmpeg names an input
  bool has_picture = false;
  double duration = 0;
};

Described describe(const std::filesystem::path& ffmpeg, const std::filesystem::path& media,
                   const FfmpegTimeouts& timeouts) {
  auto run = run_collected(ffmpeg, ffmpeg_args::stream_probe(media), false, {.limit = timeouts.short_run});
  if (!run || run->end != RunResult::End::exited) return {};
  const std::string& text = run->error_tail;
  return {text.find("Input #") != std::string::npos, text.find("Video:") != std::string::npos,
          parse_probe_facts(text).duration};
}

// Whether the cut holds a picture. An MP4 or MOV result is read by its boxes, which costs no run.
std::expected<bool, EngineError> cut_has_picture(const std::filesystem::path& ffmpeg,
                                                 const std::filesystem::path& cut, const FfmpegTimeouts& timeouts) {
  const std::string container = ffmpeg_container(cut);
  if (container == "mp4" || container == "mov") return movie_has_video_track(cut);
  const Described described = describe(ffmpeg, cut, timeouts);
  return !described.recognised || described.has_picture;
}

}  // namespace

std::expected<Raster, EngineError> poster_ffmpeg(const std::filesystem::path& source,
                                                 const FfmpegTimeouts& timeouts) {
  auto ffmpeg = ffmpeg_or("annotating this video needs ffmpeg (not found)");
  if (!ffmpeg) return std::unexpected(std::move(ffmpeg.error()));
  auto input = media_path(source);
  if (!input) return std::unexpected(std::move(input.error()));
  auto run = run_collected(*ffmpeg, ffmpeg_args::poster(*input), true,
                           {.limit = timeouts.short_run, .max_output = kPosterMemory});
  if (!run) return std::unexpected(EngineError::io(std::move(run.error())));
  if (!run->succeeded() || run->output.empty())
    return std::unexpected(EngineError::decode("ffmpeg: " + run_end_text(*run, timeouts.short_run)));
  auto reader = lv_engine::PngReader::open(run->output);
  if (!reader) return std::unexpected(std::move(reader.error()));
  if (std::uint64_t{reader->width()} * reader->height() * 4 > kPosterMemory)
    return std::unexpected(EngineError::decode(
        fmt::format("png: a {}x{} frame needs more than 512 MiB", reader->width(), reader->height())));
  return reader->read_pixels();
}

std::expected<void, EngineError> trim_ffmpeg(const std::filesystem::path& source,
                                             const std::filesystem::path& temporary, double start, double end,
                                             const FfmpegTimeouts& timeouts) {
  auto ffmpeg = ffmpeg_or("trimming this video needs ffmpeg (not found)");
  if (!ffmpeg) return std::unexpected(std::move(ffmpeg.error()));
  auto input = media_path(source);
  if (!input) return std::unexpected(std::move(input.error()));
  auto output = media_path(temporary);
  if (!output) return std::unexpected(std::move(output.error()));
  // The two short runs before the cut go side by side: each costs an ffmpeg start.
  auto description = std::async(std::launch::async, [&] { return describe(*ffmpeg, *input, timeouts); });
  auto encoder = encoder_for(*ffmpeg, ffmpeg_container(*output), timeouts);
  const Described described = description.get();
  if (described.recognised && (!described.has_picture || (described.duration > 0 && start >= described.duration)))
    return std::unexpected(EngineError::unsupported("nothing left to keep"));
  if (!encoder) return std::unexpected(std::move(encoder.error()));
  auto cut = run_writing(*ffmpeg, ffmpeg_args::trim(*input, *output, start, end - start, *encoder), *output,
                         timeouts);
  if (!cut) return cut;
  auto has_picture = cut_has_picture(*ffmpeg, *output, timeouts);
  if (!has_picture) return std::unexpected(std::move(has_picture.error()));
  if (!*has_picture) return std::unexpected(EngineError::unsupported("nothing left to keep"));
  return {};
}

}  // namespace lv_media
