// Reading what the ffmpeg program prints. Its texts are made for people, so only the few pieces named
// here are read, and a line that does not look as expected leaves the answer as it was.

#include <algorithm>
#include <charconv>
#include <vector>

#include "extension.hpp"
#include "lv_base/utf8.hpp"
#include "lv_media/ffmpeg_backend.hpp"

namespace lv_media {
namespace {

// The lines of `text`, a "\r" before each "\n" dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // Empty text gives one empty line, and a final "\n" is followed by one. The lines are views,
    // so the caller's text must outlive them.
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

// Keeps empty pieces: "a, , b" split at ", " gives "a", "" and "b". The separator must not be
// empty, as it would be found at 0 each time and the loop would never end. The pieces are views
// into `text`.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + separator.size());
  }
}

std::string_view trimmed(std::string_view text) { return lv_base::utf8::trim_white_space(text); }

// The whole text must be a number, though not an integer: as a double, "29.97" is read. "30k", "
// 30" and "+30" are refused, since from_chars skips neither white space nor a plus sign, and so is
// a value out of range for `Number`.
template <typename Number>
std::optional<Number> whole_number(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

bool is_layout_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '(' || c == ')' ||
         c == '.';
}

}  // namespace

std::string last_line(std::string_view error_output) {
  const std::string text = lv_base::utf8::lossy(error_output);
  const std::vector<std::string_view> lines = lines_of(text);
  // Searched from the end, past blank lines: "a\nb\n\n" gives "b". The answer is copied because
  // the lines point into the local `text`.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    const std::string_view kept = trimmed(*line);
    if (!kept.empty()) return std::string(kept);
  }
  return "failed";
}

std::string ffmpeg_container(const std::filesystem::path& path) {
  const std::string extension = lower_extension(path);
  if (extension == "mov") return "mov";
  if (extension == "webm") return "webm";
  if (extension == "mkv") return "matroska";
  // An unknown or missing extension counts as mp4, so there is always a container name to go on
  // with.
  return "mp4";
}

VideoEncoder pick_encoder(std::string_view encoder_list, std::string_view container) {
  if (container == "webm")
    return encoder_list.find("libvpx-vp9") != std::string_view::npos ? VideoEncoder::libvpx_vp9 : VideoEncoder::none;
  // The order is the preference: libopenh264 is taken only where libx264 is not listed. Containers
  // other than webm all get H.264.
  if (encoder_list.find("libx264") != std::string_view::npos) return VideoEncoder::libx264;
  if (encoder_list.find("libopenh264") != std::string_view::npos) return VideoEncoder::libopenh264;
  return VideoEncoder::none;
}

// Finds the piece ending in " Hz" on the first audio line and takes the layout from the piece
// after it. "Audio: aac, 44100 Hz, 5.1(side), fltp" gives 44100 and "5.1(side)".
std::optional<AudioFacts> parse_audio_facts(std::string_view description) {
  const std::string text = lv_base::utf8::lossy(description);
  for (std::string_view line : lines_of(text)) {
    if (line.find("Audio:") == std::string_view::npos) continue;
    const std::vector<std::string_view> pieces = split(line, ", ");
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const std::string_view piece = trimmed(pieces[i]);
      if (piece.size() < 3 || !piece.ends_with(" Hz")) continue;
      std::string_view number = trimmed(piece.substr(0, piece.size() - 3));
      if (number.starts_with('+')) number.remove_prefix(1);
      const std::optional<std::uint32_t> rate = whole_number<std::uint32_t>(number);
      if (!rate) continue;
      // Stays "stereo" if no piece follows the rate or its first word holds a character that
      // is_layout_character refuses.
      std::string layout = "stereo";
      if (i + 1 < pieces.size()) {
        std::string_view next = trimmed(pieces[i + 1]);
        next = next.substr(0, next.find(' '));
        if (!next.empty() && std::ranges::all_of(next, is_layout_character)) layout = std::string(next);
      }
      return AudioFacts{*rate, std::move(layout)};
    }
    // Only the first audio line counts; if its rate cannot be read, later ones are not tried.
    return std::nullopt;
  }
  return std::nullopt;
}

// Reads the duration and the frame rate in one pass; what is not found keeps its default.
ProbeFacts parse_probe_facts(std::string_view description) {
  ProbeFacts facts;
  const std::string text = lv_base::utf8::lossy(description);
  for (std::string_view raw : lines_of(text)) {
    const std::string_view line = trimmed(raw);
    if (line.starts_with("Duration:")) {
      std::string_view time = line.substr(9);
      time = trimmed(time.substr(0, time.find(',')));
      std::vector<double> numbers;
      for (std::string_view piece : split(time, ":")) {
        if (numbers.size() == 3) break;
        if (auto value = whole_number<double>(piece)) numbers.push_back(*value);
      }
      // Needs three numbers: "00:01:02.50" gives 0, 1 and 2.5, so 62.5 s. "N/A" gives none and
      // leaves the duration alone.
      if (numbers.size() == 3) facts.duration = numbers[0] * 3600 + numbers[1] * 60 + numbers[2];
      continue;
    }
    // Once a rate other than 0 is known, later video lines are passed over; a video line without a
    // readable rate lets the next one try.
    if (facts.fps != 0 || line.find("Video:") == std::string_view::npos) continue;
    for (std::string_view raw_piece : split(line, ", ")) {
      const std::string_view piece = trimmed(raw_piece);
      if (piece.size() < 4 || !piece.ends_with(" fps")) continue;
      if (auto rate = whole_number<double>(trimmed(piece.substr(0, piece.size() - 4)))) facts.fps = *rate;
    }
  }
  return facts;
}

}  // namespace lv_media
