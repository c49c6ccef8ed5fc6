/*
 * Turns runs of the ffmpeg program into answers for the media operations. An operation gets the
 * program from ffmpeg_or and its paths from media_path, then hands both to the functions that
 * start a run. These differ in how they treat a failed run: run_writing and encoder_for return an
 * error, while has_encoder, audio_of and probe_ffmpeg answer as if nothing had been found. No
 * state is kept between calls.
 */
#include "ffmpeg_runs.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include "child.hpp"
#include "lv_base/regular_file.hpp"
#include "lv_media/ffmpeg_locator.hpp"

namespace lv_media {

std::expected<std::filesystem::path, EngineError> ffmpeg_or(std::string_view missing) {
  std::optional<std::filesystem::path> found = find_ffmpeg();
  if (!found) return std::unexpected(EngineError::unsupported(std::string(missing)));
  return *found;
}

std::expected<std::filesystem::path, EngineError> media_path(const std::filesystem::path& path) {
  // A C string ends at its first NUL, so ffmpeg would be given a shortened path, which may name
  // another file.
  if (auto checked = lv_base::check_no_nul(path); !checked)
    return std::unexpected(EngineError::io(checked.error()));
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return std::unexpected(EngineError::io(lv_base::IoError::from(error)));
  // A file held open and named by our own descriptor (/proc/self/fd/N) means another file, or none, to the
  // ffmpeg child; our process's own entry names the same open file for it.
  const std::string text = absolute.string();
  constexpr std::string_view own = "/proc/self/";
  // In process 4242, "/proc/self/fd/7" becomes "/proc/4242/fd/7". The descriptor must stay open
  // here for as long as ffmpeg may open that path.
  if (text.starts_with(own)) return fmt::format("/proc/{}/{}", ::getpid(), text.substr(own.size()));
  return absolute;
}

std::string seconds_text(std::chrono::milliseconds limit) {
  return fmt::format("{:g} s", double(limit.count()) / 1000);
}

std::string run_end_text(const RunResult& result, std::chrono::milliseconds limit) {
  switch (result.end) {
    case RunResult::End::out_of_time: return "no progress for " + seconds_text(limit) + ", stopped";
    case RunResult::End::too_much_output: return "more output than expected, stopped";
    case RunResult::End::signalled: return fmt::format("ended by signal {}", result.status);
    // A process that ended by itself is left to explain the failure in its error output; last_line
    // gives "failed" if that is blank.
    case RunResult::End::exited: break;
  }
  return last_line(result.error_tail);
}

std::expected<void, EngineError> run_writing(const std::filesystem::path& ffmpeg,
                                             const ffmpeg_args::Args& args,
                                             const std::filesystem::path& output,
                                             const FfmpegTimeouts& timeouts) {
  auto run = run_collected(ffmpeg, args, false, {.limit = timeouts.stall, .progress_file = output});
  if (!run) return std::unexpected(EngineError::io(std::move(run.error())));
  if (run->succeeded()) return {};
  return std::unexpected(EngineError::encode("ffmpeg: " + run_end_text(*run, timeouts.stall)));
}

std::expected<VideoEncoder, EngineError> encoder_for(const std::filesystem::path& ffmpeg,
                                                     std::string_view container,
                                                     const FfmpegTimeouts& timeouts) {
  // Each call costs a run of ffmpeg, so ask once per job and keep the answer.
  const VideoEncoder encoder = has_encoder(ffmpeg, container, timeouts);
  if (encoder != VideoEncoder::none) return encoder;
  return std::unexpected(EngineError::encode(
      container == "webm" ? "ffmpeg: no VP9 encoder (libvpx-vp9) in this ffmpeg"
                          : "ffmpeg: no H.264 encoder (libx264 or libopenh264) in this ffmpeg"));
}

VideoEncoder has_encoder(const std::filesystem::path& ffmpeg, std::string_view container,
                         const FfmpegTimeouts& timeouts) {
  auto run = run_collected(ffmpeg, ffmpeg_args::encoder_list(), true, {.limit = timeouts.short_run});
  if (!run || run->end != RunResult::End::exited) return VideoEncoder::none;
  // This view borrows the bytes of run->output and must not outlive `run`.
  const std::string_view list(reinterpret_cast<const char*>(run->output.data()), run->output.size());
  return pick_encoder(list, container);
}

namespace {

std::string stream_description(const std::filesystem::path& ffmpeg, const std::filesystem::path& media,
                               const FfmpegTimeouts& timeouts) {
  auto run = run_collected(ffmpeg, ffmpeg_args::stream_probe(media), false, {.limit = timeouts.short_run});
  // A normal exit is enough, whatever its status: ffmpeg can describe an input on its error output
  // and still end with an error.
  return run && run->end == RunResult::End::exited ? run->error_tail : std::string();
}

}  // namespace

std::optional<AudioFacts> audio_of(const std::filesystem::path& ffmpeg, const std::filesystem::path& media,
                                   const FfmpegTimeouts& timeouts) {
  // After a failed run the text is empty, which gives nullopt, the same answer as for a movie
  // without sound.
  return parse_audio_facts(stream_description(ffmpeg, media, timeouts));
}

ProbeFacts probe_ffmpeg(const std::filesystem::path& ffmpeg, const std::filesystem::path& source,
                        const FfmpegTimeouts& timeouts) {
  // After a failed run the facts keep their defaults, so callers must check the rate and duration
  // before using them, as rewrite_ffmpeg does.
  return parse_probe_facts(stream_description(ffmpeg, source, timeouts));
}

}  // namespace lv_media
