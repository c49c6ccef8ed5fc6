#pragma once
// Mixing a segment's sound: a new movie with the segment's pictures copied unchanged and one AAC track
// (48 kHz, stereo, 160 kbit/s) that mixes the movie's own sound tracks with the taps recorded beside it.
// A track of the movie keeps its place after the start of the pictures. A tap ran from just before the
// recorder to just after it, so it is aligned by its end with the end of the pictures: a longer tap loses
// its beginning, a shorter one starts that much into the movie.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace lv_record {

// Seconds on a movie's own time line.
struct Span {
  double start = 0, length = 0;
};

struct Piece {
  enum class From { track, tap };
  From from = From::track;
  std::size_t index = 0;  // among the movie's sound tracks, or among the taps
  double read_from = 0;   // on the source's time line (a tap's starts at 0)
  double place = 0;       // after the start of the pictures
  double length = 0;
  friend bool operator==(const Piece&, const Piece&) = default;
};

// What goes where; sources that would add nothing (no length left inside the pictures) are left out.
std::vector<Piece> lay_out(const Span& pictures, std::span<const Span> tracks, std::span<const double> tap_lengths);

// Writes the mixed movie at `output` with the ffmpeg program (and the ffprobe beside it). Fails with
// "the video has no picture", "the sound file is empty" (a tap without a sample), "nothing to mix", or
// what went wrong with the programs; the movie itself is never touched.
std::expected<void, std::string> mix(const std::filesystem::path& ffmpeg, const std::filesystem::path& movie,
                                     std::span<const std::filesystem::path> taps, const std::filesystem::path& output);

}  // namespace lv_record
