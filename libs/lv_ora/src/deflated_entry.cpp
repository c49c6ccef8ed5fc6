#include "deflated_entry.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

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

// zlib counts its buffers in 32 bits; larger ones go through in slices.
uInt slice(std::size_t left) { return static_cast<uInt>(std::min<std::size_t>(left, UINT_MAX)); }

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

zip_int64_t on_command(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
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
  Deflater deflater;
  z_stream& stream = deflater.stream;
  if (const int code =
          deflateInit2(&stream, level, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
      code != Z_OK) {
    return std::unexpected(zlib_failure(code));
  }
  DeflatedEntry entry{std::move(name), {}, bytes.size(), 0};
  entry.crc = static_cast<std::uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
  entry.compressed.resize(deflateBound(&stream, bytes.size()));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.next_out = entry.compressed.data();
  std::size_t in_left = bytes.size();
  std::size_t out_left = entry.compressed.size();
  int code = Z_OK;
  while (code == Z_OK) {
    const uInt in = slice(in_left), out = slice(out_left);
    stream.avail_in = in;
    stream.avail_out = out;
    code = deflate(&stream, in == in_left ? Z_FINISH : Z_NO_FLUSH);
    in_left -= in - stream.avail_in;
    out_left -= out - stream.avail_out;
  }
  if (code != Z_STREAM_END) return std::unexpected(zlib_failure(code));
  entry.compressed.resize(entry.compressed.size() - out_left);
  return entry;
}

zip_source_t* deflated_source(zip_t* archive, const DeflatedEntry& entry) {
  auto* reading = new Reading{entry};
  zip_error_init(&reading->error);
  zip_source_t* source = zip_source_function(archive, on_command, reading);
  if (source == nullptr) {
    zip_error_fini(&reading->error);
    delete reading;
  }
  return source;
}

}  // namespace lv_ora
