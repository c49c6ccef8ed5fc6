/*
 * Builds the argument vectors for ffmpeg as plain lists of words, and runs nothing itself. Most
 * start from a common head and are extended in place, with the codec, sound and index words chosen
 * by small helpers from the encoder and the container. The order of words matters: ffmpeg applies
 * options to the next input or output named after them, so input options stand before their "-i"
 * and the output comes last.
 */
#include "ffmpeg_args.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace lv_media::ffmpeg_args {
namespace {

// With "-nostdin" ffmpeg does not read its standard input for key commands, and the log level
// leaves only errors on its error output.
Args common_head() { return {"-nostdin", "-hide_banner", "-loglevel", "error"}; }

// Extends the left side itself and returns a reference to it; a function that returns the result
// by value hands out a copy of its local vector.
Args& operator<<(Args& args, std::initializer_list<std::string> more) {
  args.insert(args.end(), more);
  return args;
}

// The video codec words; `bit_rate` is used where the encoder has no quality scale of its own.
Args video_codec(VideoEncoder encoder, const std::string& bit_rate) {
  switch (encoder) {
    // The constant rate factor sets the quality here, so `bit_rate` goes unused.
    case VideoEncoder::libx264: return {"-c:v", "libx264", "-crf", "18", "-preset", "veryfast"};
    case VideoEncoder::libopenh264: return {"-c:v", "libopenh264", "-b:v", bit_rate};
    case VideoEncoder::libvpx_vp9:
      // A "-b:v" of 0 makes "-crf" a pure constant-quality setting; with another rate, that rate
      // would act as a ceiling on the quality.
      return {"-c:v",      "libvpx-vp9", "-crf",      "31", "-b:v",    "0",
              "-deadline", "good",       "-cpu-used", "4",  "-row-mt", "1"};
    // No codec words at all, which leaves the choice to ffmpeg's default for the container.
    case VideoEncoder::none: break;
  }
  return {};
}

// WebM holds Opus, not AAC; the other containers keep AAC.
std::string audio_codec(std::string_view container) { return container == "webm" ? "libopus" : "aac"; }

// Moving the index to the front is an MP4/MOV muxer option; other muxers would refuse it.
Args fast_start(std::string_view container) {
  if (container == "mp4" || container == "mov") return {"-movflags", "+faststart"};
  return {};
}

void append(Args& args, const Args& more) { args.insert(args.end(), more.begin(), more.end()); }

}  // namespace

Args encoder_list() { return {"-hide_banner", "-encoders"}; }

Args stream_probe(const std::filesystem::path& media) {
  // No output is named, so ffmpeg describes the streams on its error output and then ends with a
  // failure status. The common head is not used because its log level would hide that description.
  return {"-nostdin", "-hide_banner", "-i", media.string()};
}

Args poster(const std::filesystem::path& source) {
  Args args = common_head();
  // Stops after one picture and writes it as PNG to standard output, so the caller has to collect
  // that stream.
  return args << std::initializer_list<std::string>{"-i", source.string(), "-frames:v", "1",   "-an",
                                                    "-f", "image2pipe",    "-c:v",      "png", "pipe:1"};
}

Args trim(const std::filesystem::path& source, const std::filesystem::path& temporary, double start,
          double length, VideoEncoder encoder) {
  const std::string container = ffmpeg_container(temporary);
  Args args = common_head();
  // "-ss" before "-i" seeks in the source, while "-t" after it is a duration and not an end time:
  // start 2.5 and length 4 become "2.500" and "4.000" and cover 2.5 to 6.5 seconds. The question
  // mark in "0:a?" lets a source without sound pass. "-y" is needed because ffmpeg cannot ask
  // about overwriting under "-nostdin".
  args << std::initializer_list<std::string>{"-y",
                                             "-ss",
                                             fmt::format("{:.3f}", start),
                                             "-i",
                                             source.string(),
                                             "-t",
                                             fmt::format("{:.3f}", length),
                                             "-map",
                                             "0:v:0",
                                             "-map",
                                             "0:a?"};
  // The fixed rate only reaches libopenh264; the other encoders go by their quality scale.
  append(args, video_codec(encoder, "8M"));
  args << std::initializer_list<std::string>{"-c:a", audio_codec(container), "-pix_fmt", "yuv420p"};
  append(args, fast_start(container));
  return args << std::initializer_list<std::string>{"-f", container, temporary.string()};
}

Args silent_copy(const std::filesystem::path& input, const AudioFacts& audio,
                 const std::filesystem::path& silent) {
  // Taken from the input, so that the copied video stays in the same kind of container.
  const std::string container = ffmpeg_container(input);
  Args args = common_head();
  // Input 0 is the movie and input 1 a generated silence, such as "anullsrc=r=48000:cl=stereo".
  // The silence has no end of its own, so without "-shortest" the run would not stop when the
  // video does.
  return args << std::initializer_list<std::string>{
             "-y",
             "-i",
             input.string(),
             "-f",
             "lavfi",
             "-i",
             fmt::format("anullsrc=r={}:cl={}", audio.rate, audio.layout),
             "-map",
             "0:v:0",
             "-map",
             "1:a:0",
             "-c:v",
             "copy",
             "-c:a",
             audio_codec(container),
             "-b:a",
             "160k",
             "-shortest",
             "-f",
             container,
             silent.string()};
}

Args join(const std::filesystem::path& list, std::string_view container,
          const std::filesystem::path& temporary) {
  Args args = common_head();
  // "-safe 0" is needed because the concat reader otherwise refuses absolute paths in the list.
  // Since streams are copied and not encoded again, the parts must agree in their codecs and
  // stream parameters.
  return args << std::initializer_list<std::string>{"-y",
                                                    "-f",
                                                    "concat",
                                                    "-safe",
                                                    "0",
                                                    "-i",
                                                    list.string(),
                                                    "-c",
                                                    "copy",
                                                    "-f",
                                                    std::string(container),
                                                    temporary.string()};
}

Args decoder(const std::filesystem::path& source) {
  Args args = common_head();
  // Raw video carries no header or frame marks: the reader has to know the size and take width *
  // height * 4 bytes for each frame.
  return args << std::initializer_list<std::string>{"-i",       source.string(), "-an",  "-f",
                                                    "rawvideo", "-pix_fmt",      "rgba", "pipe:1"};
}

Args encoder(std::uint32_t width, std::uint32_t height, double fps, const std::filesystem::path& source,
             std::string_view container, VideoEncoder encoder, const std::filesystem::path& temporary) {
  Args args = common_head();
  // The format, size and rate before "pipe:0" describe the raw frames, which cannot tell these
  // themselves. The pipe is input 0 and gives the picture; the source is input 1 and gives only
  // its sound, if it has any.
  args << std::initializer_list<std::string>{"-y",
                                             "-f",
                                             "rawvideo",
                                             "-pix_fmt",
                                             "rgba",
                                             "-s",
                                             fmt::format("{}x{}", width, height),
                                             "-r",
                                             fmt::format("{}", fps),
                                             "-i",
                                             "pipe:0",
                                             "-i",
                                             source.string(),
                                             "-map",
                                             "0:v",
                                             "-map",
                                             "1:a?"};
  // Sound is copied as it is, except into WebM, which only takes Opus (or Vorbis).
  args << std::initializer_list<std::string>{"-c:a", container == "webm" ? "libopus" : "copy"};
  append(args, video_codec(encoder, encoder_bit_rate(width, height)));
  // Converts the RGBA frames to 4:2:0, the chroma layout that players widely support.
  args << std::initializer_list<std::string>{"-pix_fmt", "yuv420p"};
  append(args, fast_start(container));
  return args << std::initializer_list<std::string>{"-f", std::string(container), temporary.string()};
}

std::string encoder_bit_rate(std::uint32_t width, std::uint32_t height) {
  // Converting to double before multiplying keeps a large frame from wrapping in 32 bits. 1280x720
  // gives 921600 / 2073600 * 12 = 5.33, so "5.3M"; 640x360 would give 1.33 and is raised to
  // "2.0M".
  const double megabits = std::max(2.0, double(width) * double(height) / 2'073'600.0 * 12.0);
  return fmt::format("{:.1f}M", megabits);
}

}  // namespace lv_media::ffmpeg_args
