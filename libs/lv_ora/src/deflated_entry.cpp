#include "deflated_entry.hpp"

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive.hpp"

namespace lv_ora {
namespace {

// libzip's own settings for DEFLATE: a raw stream, the largest window and the most memory.
constexpr int kWindowBits = -MAX_WBITS;
constexpr int kMemoryLevel = MAX_MEM_LEVEL;

OraError zlib_failure(int code) {
  zip_error_t error;
  zip_error_init(&error);
  zip_error_set(&error, code == Z_MEM_ERROR ? ZIP_ER_MEMORY : ZIP_ER_ZLIB, code);
  OraError failure = detail::zip_failure(&error);
  zip_error_fini(&error);
  return failure;
}

struct Deflater {
  z_stream stream{};
  ~Deflater() { deflateEnd(&stream); }
};

// Each piece goes on from the one before it, primed with the window that one ends with and closed by a
// sync flush, so that the pieces joined are a single DEFLATE stream.
constexpr std::size_t kWindow = std::size_t{1} << MAX_WBITS;
// What a sync flush may add beyond zlib's bound for a finished stream.
constexpr std::size_t kFlushRoom = 64;
// What ends a finished piece beyond its blocks: the final empty block and bits left over.
constexpr std::size_t kPieceEnd = 16;
// Pieces compressed side by side, per core that may take them.
constexpr std::size_t kPiecesPerCore = 4;

struct Piece {
  std::expected<std::vector<std::uint8_t>, int> compressed = std::unexpected(Z_STREAM_ERROR);
  std::uint32_t crc = 0;  // of the piece's own bytes
};

// `bytes` compressed after `window`, the data just before them, which only serves as history.
Piece deflate_piece(std::span<const std::uint8_t> window, std::span<const std::uint8_t> bytes, bool last,
                    int level) {
  Piece piece;
  piece.crc = static_cast<std::uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
  Deflater deflater;
  z_stream& stream = deflater.stream;
  if (const int code =
          deflateInit2(&stream, level, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
      code != Z_OK) {
    piece.compressed = std::unexpected(code);
    return piece;
  }
  if (!window.empty()) {
    if (const int code = deflateSetDictionary(&stream, window.data(), uInt(window.size())); code != Z_OK) {
      piece.compressed = std::unexpected(code);
      return piece;
    }
  }
  // With room for the whole bound, one call takes the piece and flushes it.
  std::vector<std::uint8_t> out(deflateBound(&stream, bytes.size()) + (last ? 0 : kFlushRoom));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = uInt(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  const int code = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
  const bool done =
      last ? code == Z_STREAM_END : code == Z_OK && stream.avail_in == 0 && stream.avail_out != 0;
  if (!done) {
    piece.compressed = std::unexpected(code == Z_OK || code == Z_STREAM_END ? Z_BUF_ERROR : code);
    return piece;
  }
  out.resize(out.size() - stream.avail_out);
  piece.compressed = std::move(out);
  return piece;
}

struct Reading {
  const DeflatedEntry& entry;
  std::size_t position = 0;
  zip_error_t error{};
};

zip_int64_t stat_of(Reading& reading, void* data, zip_uint64_t length) {
  auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &reading.error);
  if (stat == nullptr) return -1;
  zip_stat_init(stat);
  stat->size = reading.entry.size;
  stat->comp_size = reading.entry.compressed.size();
  stat->crc = reading.entry.crc;
  stat->comp_method = ZIP_CM_DEFLATE;
  stat->encryption_method = ZIP_EM_NONE;
  stat->valid =
      ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
  return sizeof(zip_stat_t);
}

zip_int64_t on_entry_command(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* reading = static_cast<Reading*>(user);
  const std::vector<std::uint8_t>& compressed = reading->entry.compressed;
  switch (command) {
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_READABLE;
    case ZIP_SOURCE_OPEN: reading->position = 0; return 0;
    case ZIP_SOURCE_READ: {
      const std::size_t count = std::min<std::size_t>(length, compressed.size() - reading->position);
      std::memcpy(data, compressed.data() + reading->position, count);
      reading->position += count;
      return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: return stat_of(*reading, data, length);
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&reading->error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&reading->error);
      delete reading;
      return 0;
    default: zip_error_set(&reading->error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

}  // namespace

std::expected<DeflatedEntry, OraError> deflate_entry(std::string name, std::span<const std::uint8_t> bytes,
                                                     int level) {
  const std::size_t count =
      std::max<std::size_t>(1, (bytes.size() + kDeflatePieceBytes - 1) / kDeflatePieceBytes);
  const auto length_of = [&](std::size_t p) {
    return std::min(kDeflatePieceBytes, bytes.size() - p * kDeflatePieceBytes);
  };
  // The pieces are compressed a wave at a time and joined before the next wave starts, so that besides
  // the source and the entry only one wave of pieces, each with room for zlib's bound, is ever held.
  // A few pieces per core keep the cores busy while the wave's slower pieces finish.
  const std::size_t wave = kPiecesPerCore * static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
  std::vector<Piece> pieces(std::min(count, wave));
  DeflatedEntry entry{std::move(name), {}, bytes.size(), 0};
  // Set aside at once, the entry is not moved as it grows: room for data that does not shrink, which
  // zlib stores in blocks of 16 KiB or more at this memory level, 5 bytes ahead of each, besides what
  // closes each piece. The pages a smaller result leaves unfilled are never touched.
  entry.compressed.reserve(bytes.size() + (bytes.size() >> 12) + (bytes.size() >> 14) +
                           count * (kFlushRoom + kPieceEnd));
  for (std::size_t first_piece = 0; first_piece < count; first_piece += wave) {
    const std::size_t in_wave = std::min(wave, count - first_piece);
    tbb::parallel_for(std::size_t{0}, in_wave, [&](std::size_t w) {
      const std::size_t p = first_piece + w;
      const std::size_t first = p * kDeflatePieceBytes;
      const std::size_t seen = std::min(first, kWindow);
      pieces[w] = deflate_piece(bytes.subspan(first - seen, seen), bytes.subspan(first, length_of(p)),
                                p + 1 == count, level);
    });
    for (std::size_t w = 0; w < in_wave; ++w) {
      const std::size_t p = first_piece + w;
      Piece& piece = pieces[w];
      if (!piece.compressed) return std::unexpected(zlib_failure(piece.compressed.error()));
      entry.compressed.insert(entry.compressed.end(), piece.compressed->begin(), piece.compressed->end());
      entry.crc =
          p == 0 ? piece.crc : std::uint32_t(crc32_combine(entry.crc, piece.crc, z_off_t(length_of(p))));
      piece = Piece{};
    }
  }
  return entry;
}

zip_source_t* deflated_source(zip_t* archive, const DeflatedEntry& entry) {
  auto* reading = new Reading{entry};
  zip_error_init(&reading->error);
  zip_source_t* source = zip_source_function(archive, on_entry_command, reading);
  if (source == nullptr) {
    zip_error_fini(&reading->error);
    delete reading;
  }
  return source;
}

}  // namespace lv_ora
