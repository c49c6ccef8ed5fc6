/*
 * Reads finished archives back for tests, by two separate routes: local_headers walks the raw
 * bytes, while entries goes through libzip. deflated_like_libzip builds a raw deflate stream with
 * zlib alone, the same form in which entries collects the compressed bytes of a deflated entry.
 */
#include "archive_probe.hpp"

#include <zip.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

namespace lv_ora::test {
namespace {

// Reads a little-endian number from its highest byte down, so 50 4B 03 04 gives 0x04034b50. At
// most 4 bytes fit the result, and `at` throws when the read runs past the end.
std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b.at(at + i);
  return v;
}

// Fills `out` with entry `index`; true when exactly that many bytes came. libzip checks the checksum
// only when a read reaches the end, hence the read past the last byte.
bool read_all(zip_t* zip, zip_int64_t index, zip_flags_t flags, std::vector<std::uint8_t>& out) {
  zip_file_t* file = zip_fopen_index(zip, index, flags);
  if (file == nullptr) return false;
  std::uint8_t past = 0;
  const bool whole = zip_fread(file, out.data(), out.size()) == static_cast<zip_int64_t>(out.size()) &&
                     zip_fread(file, &past, 1) == 0;
  zip_fclose(file);
  return whole;
}

}  // namespace

// A file that cannot be opened gives an empty vector, just like an empty file.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<LocalHeader> local_headers(const std::vector<std::uint8_t>& archive) {
  std::vector<LocalHeader> headers;
  std::size_t at = 0;
  // 30 bytes is the fixed part of a local header. The walk ends at the first record with another
  // signature, normally the central directory.
  while (at + 30 <= archive.size() && le(archive, at, 4) == 0x04034b50) {
    LocalHeader h;
    h.flags = le(archive, at + 6, 2);
    h.method = le(archive, at + 8, 2);
    h.dos_time = le(archive, at + 10, 2);
    h.dos_date = le(archive, at + 12, 2);
    // The step to the next header needs this size in the header itself, not in a data descriptor
    // after the data.
    const std::uint32_t compressed = le(archive, at + 18, 4);
    const std::uint16_t name_length = le(archive, at + 26, 2);
    h.extra_length = le(archive, at + 28, 2);
    h.name.assign(archive.begin() + at + 30, archive.begin() + at + 30 + name_length);
    headers.push_back(h);
    // A stored "mimetype" entry of 16 bytes at offset 0 with no extra field puts the next header
    // at 30 + 8 + 0 + 16 = 54.
    at += 30 + name_length + h.extra_length + compressed;
  }
  return headers;
}

std::vector<std::uint8_t> deflated_like_libzip(const std::vector<std::uint8_t>& bytes, int level) {
  z_stream stream{};
  // Negative window bits leave out the zlib header and checksum, as ZIP entries hold bare deflate
  // data.
  if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
    return {};
  // deflateBound leaves room for the whole result, so a single Z_FINISH call can end the stream
  // without a loop.
  std::vector<std::uint8_t> out(deflateBound(&stream, bytes.size()));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
  out.resize(done ? stream.total_out : 0);
  deflateEnd(&stream);
  return out;
}

// An archive that cannot be opened, or that fails libzip's consistency check, gives an empty list,
// the same as one without entries.
std::vector<Entry> entries(const std::filesystem::path& archive) {
  std::vector<Entry> out;
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (zip == nullptr) return out;
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    Entry e;
    e.name = zip_get_name(zip, i, 0);
    zip_file_get_external_attributes(zip, i, 0, &e.opsys, &e.attributes);
    zip_stat_t stat;
    zip_stat_index(zip, i, 0, &stat);
    // Sized before the call, since read_all takes the vector's size as the number of bytes to
    // expect.
    e.bytes.resize(stat.size);
    e.intact = read_all(zip, i, 0, e.bytes);
    e.compressed.resize(stat.comp_size);
    // ZIP_FL_COMPRESSED hands over the data as it lies in the archive, without inflating it.
    read_all(zip, i, ZIP_FL_COMPRESSED, e.compressed);
    out.push_back(std::move(e));
  }
  zip_close(zip);
  return out;
}

}  // namespace lv_ora::test
