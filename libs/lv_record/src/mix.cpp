/*
 * Mixes a movie's own sound tracks and separately recorded taps into one AAC track beside the
 * untouched pictures. `mix` asks ffprobe for the streams, `lay_out` decides where each piece sits
 * against the pictures, and the pieces then become one filter graph for a single ffmpeg run. Times
 * stay in seconds until the delays, which are counted in samples. A failure at any step comes back
 * as text and ends the work.
 */
#include "lv_record/mix.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "lv_base/child_process.hpp"
#include "lv_record/sound.hpp"

namespace lv_record {
namespace {

namespace fs = std::filesystem;

// `strtod` also accepts "nan" and "inf", which would spoil the sums later; a value like "N/A"
// already reads as 0.
double finite_or_zero(double value) { return std::isfinite(value) ? value : 0; }

struct Stream {
  std::string kind;
  Span span;
};

// ffprobe's compact lines: "codec_type=video|start_time=0.000000|duration=10.000000".
std::vector<Stream> read_streams(const std::string& text) {
  std::vector<Stream> streams;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    Stream stream;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '|');) {
      const auto equals = field.find('=');
      if (equals == std::string::npos) continue;
      const std::string key = field.substr(0, equals), value = field.substr(equals + 1);
      if (key == "codec_type") stream.kind = value;
      else if (key == "start_time") stream.span.start = finite_or_zero(std::strtod(value.c_str(), nullptr));
      else if (key == "duration") stream.span.length = finite_or_zero(std::strtod(value.c_str(), nullptr));
    }
    // A line that names no codec type, such as an empty one, is no stream.
    if (!stream.kind.empty()) streams.push_back(stream);
  }
  return streams;
}

std::expected<std::string, std::string> run(const fs::path& program, std::vector<std::string> arguments) {
  lv_base::ChildRequest request;
  request.program = program;
  request.arguments = std::move(arguments);
  request.max_output = 1 << 20;
  // Copying the pictures of a long segment and encoding its sound takes seconds per hour of movie.
  request.time_limit = std::chrono::minutes(30);
  auto outcome = lv_base::run_child(request);
  const std::string name = program.filename().string();
  if (!outcome) return std::unexpected(fmt::format("cannot start {}: {}", name, outcome.error().message));
  // A program that did not exit by itself counts as failed whatever its status says.
  if (outcome->end != lv_base::ChildOutcome::End::exited || outcome->status != 0)
    return std::unexpected(fmt::format("{} failed (status {})", name, outcome->status));
  return std::string(outcome->output.begin(), outcome->output.end());
}

// Fixed notation to the microsecond, so that no exponent gets into the filter graph.
std::string seconds(double value) { return fmt::format("{:.6f}", value); }
long long samples(double value) { return std::llround(value * tap_rate); }

}  // namespace

// Tracks are placed by their start, taps by their end, which is taken to fall on the end of the
// pictures. For 10 s of pictures a 12 s tap is read from second 2 and placed at 0, while an 8 s
// tap is read from 0 and placed at 2. A track that starts 0.5 s after the pictures has 9.5 s of
// room.
std::vector<Piece> lay_out(const Span& pictures, std::span<const Span> tracks, std::span<const double> tap_lengths) {
  const double whole = pictures.length;
  std::vector<Piece> pieces;
  for (std::size_t index = 0; index < tracks.size(); ++index) {
    const Span& track = tracks[index];
    const double offset = std::max(track.start - pictures.start, 0.0);
    const double room = whole - offset;
    // A room that is not a number, as infinity less infinity gives, sets no limit.
    const double length = std::isnan(room) ? track.length : std::min(track.length, room);
    // A track that starts after the last picture has no room left and is dropped. `index` still
    // counts it, because the graph names the movie's audio streams by that number.
    if (length > 0) pieces.push_back({Piece::From::track, index, track.start, offset, length});
  }
  for (std::size_t index = 0; index < tap_lengths.size(); ++index) {
    const double length_of_tap = tap_lengths[index];
    const double diff = length_of_tap - whole;
    const double read_from = diff >= 0 ? diff : 0;
    const double place = diff >= 0 ? 0 : -diff;
    const double room = whole - place;
    const double available = length_of_tap - std::max(diff, 0.0);
    const double length = std::isnan(room) ? available : std::min(available, room);
    if (length > 0) pieces.push_back({Piece::From::tap, index, read_from, place, length});
  }
  return pieces;
}

std::expected<void, std::string> mix(const fs::path& ffmpeg, const fs::path& movie, std::span<const fs::path> taps,
                                     const fs::path& output) {
  std::error_code ignored;
  // ffmpeg gets neither a terminal to ask on nor leave to overwrite, so a file left at this path
  // would make it stop.
  fs::remove(output, ignored);
  // "file:" keeps a name that begins with a dash or holds a colon from being read as an option or a
  // protocol.
  const fs::path ffprobe = ffmpeg.parent_path() / "ffprobe";
  // The compact form drops the section name and keeps the keys, which `read_streams` looks for.
  auto listed = run(ffprobe, {"-v", "error", "-show_entries", "stream=codec_type,start_time,duration", "-of",
                              "compact=p=0:nk=0", "file:" + movie.string()});
  if (!listed) return std::unexpected(listed.error());
  const std::vector<Stream> streams = read_streams(*listed);
  // The first video stream, the same one that "0:v:0" maps below.
  const auto video = std::ranges::find(streams, std::string("video"), &Stream::kind);
  if (video == streams.end()) return std::unexpected(std::string("the video has no picture"));
  std::vector<Span> tracks;
  double first = video->span.start;
  for (const Stream& stream : streams) {
    // Streams of any kind count here, since ffmpeg's shift goes by the earliest of them all.
    first = std::min(first, stream.span.start);
    if (stream.kind == "audio") tracks.push_back(stream.span);
  }
  std::vector<double> lengths;
  for (const fs::path& tap : taps) {
    lengths.push_back(tap_length(tap).count());
    // One empty tap fails the whole mix, even if other sound is there.
    if (lengths.back() <= 0) return std::unexpected(std::string("the sound file is empty"));
  }
  const std::vector<Piece> pieces = lay_out(video->span, tracks, lengths);
  if (pieces.empty()) return std::unexpected(std::string("nothing to mix"));

  // ffmpeg moves every input's time line so that its earliest stream starts at 0; the taps start at 0.
  const double pictures_at = video->span.start - first;
  // The movie is input 0 and the taps follow in order, so tap 0 is input 1 in the graph.
  std::vector<std::string> arguments{"-nostdin", "-v", "error", "-i", "file:" + movie.string()};
  for (const fs::path& tap : taps) {
    // Raw samples have no header: format, rate and channels must stand before each tap's own "-i".
    for (const char* option : {"-f", "s16le", "-ar"}) arguments.emplace_back(option);
    arguments.push_back(std::to_string(tap_rate));
    arguments.insert(arguments.end(), {"-ac", std::to_string(tap_channels), "-i", "file:" + tap.string()});
  }
  std::string graph;
  for (std::size_t n = 0; n < pieces.size(); ++n) {
    const Piece& piece = pieces[n];
    const std::string input = piece.from == Piece::From::track ? fmt::format("0:a:{}", piece.index)
                                                               : fmt::format("{}:a", piece.index + 1);
    // A track's start is on the movie's own time line and has to follow ffmpeg's shift: with the
    // earliest stream at 0.2, a track at 0.5 is read from 0.3. A tap's position is already counted
    // from its file's start.
    const double read_from = piece.from == Piece::From::track ? piece.read_from - first : piece.read_from;
    // `atrim` keeps the old time stamps, so they are set back to 0 before the delay is added.
    // Resampling comes before `adelay` because the delay is a number of samples at `tap_rate`:
    // pictures at 0.5 and a place of 2 give 2.5 times that rate.
    graph += fmt::format("[{}]atrim=start={}:duration={},asetpts=PTS-STARTPTS,aresample={},adelay=delays={}S:all=1[p{}];",
                         input, seconds(read_from), seconds(piece.length), tap_rate,
                         samples(pictures_at + piece.place), n);
  }
  for (std::size_t n = 0; n < pieces.size(); ++n) graph += fmt::format("[p{}]", n);
  // Without normalize=0 each piece would get quieter as pieces are added. The padding carries the
  // sound on to the end of the pictures when the pieces stop earlier.
  graph += fmt::format("amix=inputs={}:duration=longest:dropout_transition=0:normalize=0,"
                       "aformat=sample_rates={}:channel_layouts=stereo,apad=whole_dur={}[sound]",
                       pieces.size(), tap_rate, seconds(pictures_at + video->span.length));
  // The pictures are copied, not encoded again, and the container is named outright, so the
  // output's extension does not matter.
  arguments.insert(arguments.end(), {"-filter_complex", graph, "-map", "0:v:0", "-map", "[sound]", "-c:v", "copy",
                                     "-c:a", "aac", "-b:a", "160k", "-ar", std::to_string(tap_rate), "-ac",
                                     std::to_string(tap_channels), "-f", "mov", "file:" + output.string()});
  auto mixed = run(ffmpeg, std::move(arguments));
  if (!mixed) return std::unexpected(mixed.error());
  return {};
}

}  // namespace lv_record
