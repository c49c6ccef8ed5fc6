#pragma once
// Movies read back by the ffmpeg suite's own programs, as a user's player would read them: their facts
// from ffprobe, their frames decoded by ffmpeg; and the join and cut that end a real take.

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lv_base/child_process.hpp"
#include "lv_media/ffmpeg_backend.hpp"
#include "lv_media/ffmpeg_locator.hpp"
#include "lv_record/recording.hpp"

namespace lv_record::test_support {

// What `program` ("ffmpeg" or "ffprobe", from the ffmpeg the application would use) writes with
// `arguments`; empty when it cannot run.
inline std::string program_output(const std::string& program, const std::vector<std::string>& arguments) {
  const auto ffmpeg = lv_media::find_ffmpeg();
  if (!ffmpeg) return {};
  lv_base::ChildRequest request;
  request.program = ffmpeg->parent_path() / program;
  request.arguments = arguments;
  request.max_output = std::size_t(1) << 31;
  request.time_limit = std::chrono::minutes(2);
  auto ran = lv_base::run_child(request);
  if (!ran) return {};
  return std::string(ran->output.begin(), ran->output.end());
}

struct Probe {
  int width = 0, height = 0;
  std::string rate;
  double duration = 0;
};

inline Probe probe(const std::filesystem::path& movie) {
  const std::string text = program_output("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                      "stream=width,height,r_frame_rate:format=duration", "-of",
                                                      "default=nw=1", movie.string()});
  Probe facts;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "width") facts.width = std::atoi(value.c_str());
    if (key == "height") facts.height = std::atoi(value.c_str());
    if (key == "r_frame_rate") facts.rate = value;
    if (key == "duration") facts.duration = std::atof(value.c_str());
  }
  return facts;
}

// The frames as ffmpeg decodes them: at the rate the movie's timestamps suggest, or at `rate` frames a
// second when it is given, as a player shows them (a still stretch repeats its frame).
struct Frames {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::size_t count() const { return width * height == 0 ? 0 : rgb.size() / std::size_t(width * height * 3); }
  const std::uint8_t* at(std::size_t frame, int x, int y) const {
    return rgb.data() + ((frame * std::size_t(height) + std::size_t(y)) * std::size_t(width) + std::size_t(x)) * 3;
  }
};

inline Frames frames_of(const std::filesystem::path& movie, const Probe& facts, int rate = 0) {
  std::vector<std::string> words = {"-v", "error", "-nostdin", "-i", movie.string()};
  if (rate > 0) words.insert(words.end(), {"-r", std::to_string(rate)});
  words.insert(words.end(), {"-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"});
  const std::string raw = program_output("ffmpeg", words);
  return {facts.width, facts.height, std::vector<std::uint8_t>(raw.begin(), raw.end())};
}

// The number of frames the movie stores.
inline int stored_frames(const std::filesystem::path& movie) {
  return std::atoi(program_output("ffprobe", {"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                                              "stream=nb_read_packets", "-of", "csv=p=0", movie.string()})
                       .c_str());
}

inline Join ffmpeg_join() {
  return [](std::span<const std::filesystem::path> parts, const std::filesystem::path& output) -> std::expected<void, std::string> {
    auto joined = lv_media::concat_ffmpeg(parts, output, output);
    if (!joined) return std::unexpected(joined.error().text());
    return {};
  };
}

inline Cut ffmpeg_cut() {
  return [](const std::filesystem::path& input, const std::filesystem::path& output, const Rect& crop) -> std::expected<void, std::string> {
    const Probe source = probe(input);
    const std::string filter = fmt::format(
        "crop={}:{}:{}:{}:exact=1", std::lround(crop.w * source.width), std::lround(crop.h * source.height),
        std::lround(crop.x * source.width), std::lround(crop.y * source.height));
    program_output("ffmpeg", {"-v", "error", "-nostdin", "-i", input.string(), "-vf", filter, "-c:v", "libx264",
                              "-preset", "ultrafast", "-crf", "12", "-pix_fmt", "yuv420p", output.string()});
    if (!std::filesystem::exists(output)) return std::unexpected("the cut wrote nothing");
    return {};
  };
}

}  // namespace lv_record::test_support
