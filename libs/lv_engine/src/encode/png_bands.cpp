#include "encode/png_bands.hpp"

#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace lv_engine::encode {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kPixelBytes = 4;
constexpr std::size_t kWindow = 32768;                    // what deflate can refer back to
constexpr std::size_t kBandBytes = std::size_t{1} << 20;  // enough bands for every core, few seams
constexpr std::size_t kMaxChunkData = 0x7fffffff;
constexpr std::array<std::uint8_t, 8> kSignature{137, 80, 78, 71, 13, 10, 26, 10};

// libpng's measure of how well a filtered row will deflate: the bytes read as signed, summed by size.
inline unsigned weight(std::uint8_t v) { return v < 128 ? v : 256u - v; }

// `out` = `row` less the prediction from the byte to the left (a), above (b) and above-left (c); the
// first pixel has nothing to its left. Two plain loops, so that the compiler can vectorise the long one.
template <class Predict>
std::uint64_t apply(const std::uint8_t* __restrict row, const std::uint8_t* __restrict up, std::size_t n,
                    std::uint8_t* __restrict out, Predict predict) {
  std::uint64_t sum = 0;
  const std::size_t head = std::min(n, kPixelBytes);
  for (std::size_t i = 0; i < head; ++i) {
    out[i] = std::uint8_t(row[i] - predict(0, up[i], 0));
    sum += weight(out[i]);
  }
  for (std::size_t i = head; i < n; ++i) {
    out[i] = std::uint8_t(row[i] - predict(row[i - kPixelBytes], up[i], up[i - kPixelBytes]));
    sum += weight(out[i]);
  }
  return sum;
}

unsigned paeth(unsigned a, unsigned b, unsigned c) {
  const int pa = std::abs(int(b) - int(c)), pb = std::abs(int(a) - int(c)),
            pc = std::abs(int(a + b) - 2 * int(c));
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Picks, per row, the filter whose output weighs least, ties going to the lower filter type.
class RowFilter {
 public:
  explicit RowFilter(std::size_t row_bytes)
      : n_(row_bytes), zeros_(row_bytes, 0), candidate_(row_bytes), best_(row_bytes) {}

  // Writes the filter type and the filtered row to `out` (row bytes + 1); `up` is null for the top row.
  void filter(const std::uint8_t* up, const std::uint8_t* row, std::uint8_t* out) {
    if (up == nullptr) up = zeros_.data();
    std::uint64_t least = 0;
    for (std::size_t i = 0; i < n_; ++i) least += weight(row[i]);
    std::uint8_t type = 0;
    const std::uint8_t* chosen = row;
    const auto consider = [&](std::uint8_t candidate_type, std::uint64_t sum) {
      if (sum >= least) return;
      least = sum, type = candidate_type;
      std::swap(candidate_, best_);
      chosen = best_.data();
    };
    consider(1, apply(row, up, n_, candidate_.data(), [](unsigned a, unsigned, unsigned) { return a; }));
    consider(2, apply(row, up, n_, candidate_.data(), [](unsigned, unsigned b, unsigned) { return b; }));
    consider(3, apply(row, up, n_, candidate_.data(),
                      [](unsigned a, unsigned b, unsigned) { return (a + b) / 2; }));
    consider(4, apply(row, up, n_, candidate_.data(), paeth));
    out[0] = type;
    std::memcpy(out + 1, chosen, n_);
  }

 private:
  std::size_t n_;
  Bytes zeros_, candidate_, best_;
};

// Memory that deflate writes into: left uninitialised, so that only the pages it fills are touched.
struct Output {
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t capacity = 0;
  std::size_t size = 0;

  void reserve(std::size_t wanted) {
    if (wanted <= capacity) return;
    auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(wanted);
    if (size != 0) std::memcpy(grown.get(), data.get(), size);
    data = std::move(grown);
    capacity = wanted;
  }
  std::span<const std::uint8_t> bytes() const { return {data.get(), size}; }
};

struct BandStream {
  Output deflated;          // raw DEFLATE, ended by a sync flush, or by the final block for the last band
  std::uint32_t adler = 1;  // of the band's filtered bytes
  std::uint32_t crc = 0;    // of the deflated bytes
  std::size_t filtered_size = 0;
};

struct Deflater {
  z_stream stream{};
  ~Deflater() { deflateEnd(&stream); }
};

// Feeds `input` to the stream, growing the output whenever it is full.
bool feed(z_stream& s, Output& out, std::span<const std::uint8_t> input, int flush) {
  s.next_in = const_cast<Bytef*>(input.data());
  s.avail_in = uInt(input.size());
  for (;;) {
    if (out.size == out.capacity) out.reserve(out.capacity * 2 + 4096);
    s.next_out = out.data.get() + out.size;
    s.avail_out = uInt(std::min<std::size_t>(out.capacity - out.size, UINT_MAX));
    const uInt room = s.avail_out;
    const int code = deflate(&s, flush);
    out.size += room - s.avail_out;
    if (code == Z_STREAM_END) return true;
    if (code != Z_OK && code != Z_BUF_ERROR) return false;
    // Done once zlib has taken everything and still had room left to flush into.
    if (flush != Z_FINISH && s.avail_in == 0 && s.avail_out != 0) return true;
    if (s.avail_out != 0) return false;
  }
}

// How many rows before `first` a band primes its deflater with.
std::size_t primer_rows_before(std::size_t first, std::size_t line_bytes) {
  return std::min(first, (kWindow + line_bytes - 1) / line_bytes);
}

struct Rows {
  std::size_t first = 0, end = 0;
};

// The rows of [from, to) that `early` marks as `wanted`, as runs.
std::vector<Rows> runs(const std::vector<bool>& early, std::size_t from, std::size_t to, bool wanted) {
  std::vector<Rows> found;
  for (std::size_t y = from; y < to; ++y) {
    if (early[y] != wanted) continue;
    if (!found.empty() && found.back().end == y) {
      found.back().end = y + 1;
    } else {
      found.push_back({y, y + 1});
    }
  }
  return found;
}

// Rows [first, end) filtered and deflated one by one, primed with the filtered rows that end 32 KiB
// before them.
std::expected<void, std::string> band_stream(std::span<const std::uint8_t> rgba, std::size_t row_bytes,
                                             std::size_t first, std::size_t end, int level, bool last,
                                             BandStream& band) {
  const std::size_t line_bytes = row_bytes + 1;
  const auto row = [&](std::size_t y) { return rgba.data() + y * row_bytes; };
  const auto above = [&](std::size_t y) { return y == 0 ? nullptr : row(y - 1); };
  RowFilter filter(row_bytes);

  Deflater deflater;
  z_stream& s = deflater.stream;
  // Without the zlib wrapper: the bands share one. Not libpng's Z_FILTERED: screenshots' filtered rows
  // repeat in long runs, and plain matching makes them smaller at the same cost.
  if (deflateInit2(&s, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::unexpected(std::string("zlib could not start"));
  const std::size_t primer_rows = primer_rows_before(first, line_bytes);
  if (primer_rows != 0) {
    Bytes primer(primer_rows * line_bytes);
    for (std::size_t k = 0; k < primer_rows; ++k) {
      const std::size_t y = first - primer_rows + k;
      filter.filter(above(y), row(y), primer.data() + k * line_bytes);
    }
    const std::size_t kept = std::min(primer.size(), kWindow);
    if (deflateSetDictionary(&s, primer.data() + primer.size() - kept, uInt(kept)) != Z_OK)
      return std::unexpected(std::string("zlib refused the preceding rows"));
  }

  band.filtered_size = (end - first) * line_bytes;
  band.deflated.reserve(deflateBound(&s, band.filtered_size) + 64);
  Bytes line(line_bytes);
  for (std::size_t y = first; y < end; ++y) {
    filter.filter(above(y), row(y), line.data());
    band.adler = std::uint32_t(adler32_z(band.adler, line.data(), line.size()));
    const int flush = y + 1 < end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
    if (!feed(s, band.deflated, line, flush))
      return std::unexpected(std::string("zlib failed: ") + (s.msg != nullptr ? s.msg : "no progress"));
  }
  band.crc = std::uint32_t(crc32_z(0, band.deflated.data.get(), band.deflated.size));
  return {};
}

void put_u32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

std::array<std::uint8_t, 4> big_endian(std::uint32_t v) {
  return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

void put_chunk(Bytes& out, std::string_view type, std::span<const std::uint8_t> data) {
  put_u32(out, std::uint32_t(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  put_u32(out, std::uint32_t(crc32_z(0, out.data() + start, out.size() - start)));
}

// The two bytes in front of a zlib stream: DEFLATE with a 32 KiB window, and zlib's hint for `level`.
std::array<std::uint8_t, 2> zlib_header(int level) {
  const unsigned cmf = 0x78, hint = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  const unsigned flg = hint << 6;
  return {std::uint8_t(cmf), std::uint8_t(flg + 31 - (cmf * 256 + flg) % 31)};
}

// The signature and the header chunk, which open the file.
Bytes file_head(std::uint32_t width, std::uint32_t height) {
  Bytes head(kSignature.begin(), kSignature.end());
  const auto w = big_endian(width), h = big_endian(height);
  const std::array<std::uint8_t, 13> header{w[0], w[1], w[2], w[3], h[0], h[1], h[2], h[3], 8, 6, 0, 0, 0};
  put_chunk(head, "IHDR", header);
  return head;
}

// One IDAT per band, put in three pieces so that the band's output is not copied on its way: the zlib
// header opens the first, the checksum of all rows (`adler`, known once the last band is in) closes the
// last.
bool put_band_chunk(const BandStream& band, bool first, bool last, int level, std::uint32_t adler,
                    const ByteSink& put) {
  const std::span<const std::uint8_t> deflated = band.deflated.bytes();
  const auto opening = zlib_header(level);
  const std::size_t opened = first ? opening.size() : 0, closed = last ? 4 : 0;
  const auto length = big_endian(std::uint32_t(opened + deflated.size() + closed));
  const std::array<std::uint8_t, 10> head{length[0], length[1], length[2], length[3],  'I',
                                          'D',       'A',       'T',       opening[0], opening[1]};
  std::uint32_t crc = std::uint32_t(crc32_z(0, head.data() + 4, 4 + opened));
  crc = std::uint32_t(crc32_combine(crc, band.crc, z_off_t(deflated.size())));
  std::array<std::uint8_t, 8> tail{};
  const auto closing = big_endian(adler);
  if (last) {
    std::ranges::copy(closing, tail.begin());
    crc = std::uint32_t(crc32_z(crc, tail.data(), closed));
  }
  std::ranges::copy(big_endian(crc), tail.begin() + closed);
  return put(std::span(head).first(8 + opened)) && put(deflated) && put(std::span(tail).first(closed + 4));
}

Bytes file_end() {
  Bytes end;
  put_chunk(end, "IEND", {});
  return end;
}

}  // namespace

std::expected<std::uint64_t, std::string> write_png_in_bands(std::uint32_t width, std::uint32_t height,
                                                             std::span<const std::uint8_t> rgba, int level,
                                                             const RowsReady& ready, const ByteSink& sink) {
  if (width == 0) return std::unexpected(std::string("Image width is zero in IHDR"));
  if (height == 0) return std::unexpected(std::string("Image height is zero in IHDR"));
  const std::size_t row_bytes = std::size_t{width} * kPixelBytes;
  if (rgba.size() < row_bytes * height) return std::unexpected(std::string("rows shorter than the picture"));

  const std::size_t rows_per_band = std::max<std::size_t>(1, kBandBytes / (row_bytes + 1));
  const std::size_t bands = (height + rows_per_band - 1) / rows_per_band;
  // The rows some band reads before its own: its primer and the row above that. A band's rows that later
  // bands read are readied as the band is started, bands one after another, so that no band reads a row
  // that is still being readied and no band waits for all the others' to be.
  std::vector<bool> early(ready ? height : 0, false);
  if (ready) {
    for (std::size_t b = 1; b < bands; ++b) {
      const std::size_t first = b * rows_per_band;
      const std::size_t primed = first - primer_rows_before(first, row_bytes + 1);
      for (std::size_t y = primed == 0 ? 0 : primed - 1; y < first; ++y) early[y] = true;
    }
  }
  const auto rows_of = [&](std::size_t b) {
    return Rows{b * rows_per_band, std::min<std::size_t>(height, (b + 1) * rows_per_band)};
  };
  const auto ready_runs = [&](Rows rows, bool read_later) {
    for (const Rows& run : runs(early, rows.first, rows.end, read_later))
      ready(std::uint32_t(run.first), std::uint32_t(run.end));
  };

  const std::string sink_refused = "the PNG's bytes could not be written";
  std::string failure;
  std::uint64_t written = 0;
  const auto put = [&](std::span<const std::uint8_t> bytes) {
    if (!sink(bytes)) return false;
    written += bytes.size();
    return true;
  };
  if (!put(file_head(width, height))) return std::unexpected(sink_refused);

  // Bands are started in order and handed to the sink in order as they come, so that the file grows
  // while later bands are still compressed and a finished band's output is let go at once. A failure
  // stops new bands from starting; those on their way are dropped.
  std::atomic<bool> failed = false;
  // A band's output, from its compression until the sink has it; what went wrong, when something did.
  std::vector<BandStream> streams(bands);
  std::vector<std::string> errors(bands);
  std::size_t next = 0;
  std::uint32_t adler = 1;
  // Once a band has failed, those after it are not written and those skipped say nothing: the failed one
  // comes to the sink's turn too, in file order, and tells why.
  const auto hand_to_sink = [&](std::size_t b) {
    if (!failure.empty()) return;
    if (!errors[b].empty()) {
      failure = errors[b];
      return;
    }
    if (failed) return;
    const BandStream& band = streams[b];
    if (band.deflated.size + 6 > kMaxChunkData) {
      failure = "a band of rows deflates beyond a PNG chunk", failed = true;
      return;
    }
    adler =
        b == 0 ? band.adler : std::uint32_t(adler32_combine(adler, band.adler, z_off_t(band.filtered_size)));
    if (!put_band_chunk(band, b == 0, b + 1 == bands, level, adler, put))
      failure = sink_refused, failed = true;
  };
  const auto concurrency = static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
  tbb::parallel_pipeline(
      2 * concurrency,
      tbb::make_filter<void, std::size_t>(tbb::filter_mode::serial_in_order,
                                          [&](tbb::flow_control& control) -> std::size_t {
                                            if (next == bands || failed) {
                                              control.stop();
                                              return next;
                                            }
                                            if (ready) ready_runs(rows_of(next), true);
                                            return next++;
                                          }) &
          tbb::make_filter<std::size_t, std::size_t>(tbb::filter_mode::parallel,
                                                     [&](std::size_t b) {
                                                       if (failed) return b;
                                                       const Rows rows = rows_of(b);
                                                       if (ready) ready_runs(rows, false);
                                                       auto made =
                                                           band_stream(rgba, row_bytes, rows.first, rows.end,
                                                                       level, b + 1 == bands, streams[b]);
                                                       if (!made)
                                                         errors[b] = std::move(made.error()), failed = true;
                                                       return b;
                                                     }) &
          tbb::make_filter<std::size_t, void>(tbb::filter_mode::serial_in_order, [&](std::size_t b) {
            hand_to_sink(b);
            streams[b] = BandStream{};
          }));
  if (!failure.empty()) return std::unexpected(failure);
  if (!put(file_end())) return std::unexpected(sink_refused);
  return written;
}

std::expected<Bytes, std::string> write_png_in_bands(std::uint32_t width, std::uint32_t height,
                                                     std::span<const std::uint8_t> rgba, int level,
                                                     const RowsReady& ready) {
  Bytes png;
  auto written =
      write_png_in_bands(width, height, rgba, level, ready, [&](std::span<const std::uint8_t> bytes) {
        png.insert(png.end(), bytes.begin(), bytes.end());
        return true;
      });
  if (!written) return std::unexpected(std::move(written.error()));
  return png;
}

}  // namespace lv_engine::encode
