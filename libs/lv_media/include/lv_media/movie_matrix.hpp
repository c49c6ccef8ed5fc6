#pragma once
// Turning and mirroring an MP4, M4V, MOV or 3GP movie without decoding a frame: the copy gets a new
// display matrix in the track header ("tkhd") of every video track, which players apply when they
// show it. Every sample, the sound and all other boxes stay byte for byte as they were.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <vector>

#include "lv_engine/error.hpp"

namespace lv_media {

using lv_engine::EngineError;

// A quarter turn clockwise as shown (0, 90, 180 or 270), after a mirror left to right when `flip` is set.
struct MediaTransform {
  std::uint32_t rotate = 0;
  bool flip = false;
};

// A box found by `boxes`: where its payload starts in the buffer, how long it is, and its type.
struct BoxEntry {
  std::size_t payload_offset = 0;
  std::uint64_t payload_length = 0;
  std::array<char, 4> type{};
};

// The boxes between `start` and `end` of `buffer`, in order, up to the first malformed one.
std::vector<BoxEntry> boxes(std::span<const std::uint8_t> buffer, std::size_t start, std::size_t end);

// The display matrix's linear part and translation, in the file format's row-vector convention: a
// point (p, q) is shown at (p*a + q*c + x, p*b + q*d + y).
struct DisplayMatrix {
  double a = 1, b = 0, c = 0, d = 1, x = 0, y = 0;
};

// The matrix (a, b, c, d) followed by `transform`, moved so that the turned picture of `width` by
// `height` starts at the origin again.
DisplayMatrix mp4_matrix(double a, double b, double c, double d, double width, double height,
                         MediaTransform transform);

// Copies `source` to `output` and writes the turned matrix into every video track of the copy, which is
// then forced to storage. Decode "no movie header (moov) found" or "no video track found", unsupported
// "movie header too large" (over 256 MiB), or the I/O error. On failure `output` may hold a partial copy
// for the caller to remove.
std::expected<void, EngineError> write_turned_movie(const std::filesystem::path& source,
                                                    const std::filesystem::path& output, MediaTransform transform);

// `write_turned_movie` into the destination's hidden temporary sibling, renamed over the destination when
// whole and removed otherwise.
std::expected<void, EngineError> turn_movie(const std::filesystem::path& source,
                                            const std::filesystem::path& destination, MediaTransform transform);

}  // namespace lv_media
