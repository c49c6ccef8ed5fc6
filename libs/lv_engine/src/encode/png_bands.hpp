#pragma once
// An 8-bit RGBA PNG made on every core: the rows are cut into bands, each band is filtered and deflated
// on its own (primed with the 32 KiB of filtered data before it, so little is lost at the seams), and
// the bands' streams, each ended by a sync flush, join into one zlib stream, as pigz does. libpng would
// filter and deflate the whole picture on one core.

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace lv_engine::encode {

// `rgba` holds width × height × 4 bytes, top row first. Each row gets the filter whose output weighs
// least by the measure libpng's adaptive choice uses (its bytes summed as signed values); `level` is
// zlib's (0 to 9). Fails for a picture without pixels.
//
// Given `ready`, the rows are not final yet: `ready` makes rows [first, end) final in place, and is
// called once for every row, on several threads at once for rows apart, each time just before the rows
// are first read. As each band is started, in turn, the few of its rows that the bands below read are
// made ready; then the band readies the rest of its rows and deflates them beside the other bands.
using RowsReady = std::function<void(std::uint32_t first, std::uint32_t end)>;
std::expected<std::vector<std::uint8_t>, std::string> write_png_in_bands(std::uint32_t width,
                                                                         std::uint32_t height,
                                                                         std::span<const std::uint8_t> rgba,
                                                                         int level,
                                                                         const RowsReady& ready = {});

// Takes the file's bytes in order, piece by piece, never on two threads at once; false stops the work.
using ByteSink = std::function<bool(std::span<const std::uint8_t> bytes)>;
// The same file handed to `sink` as it is made: each band as soon as those above it are in, while later
// bands are still compressed. Answers the number of bytes handed over; once the sink has refused, the
// error says so and the rest is not made.
std::expected<std::uint64_t, std::string> write_png_in_bands(std::uint32_t width, std::uint32_t height,
                                                             std::span<const std::uint8_t> rgba, int level,
                                                             const RowsReady& ready, const ByteSink& sink);

}  // namespace lv_engine::encode
