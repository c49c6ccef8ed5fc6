#pragma once
// Archives whose entries hold far more than their headers say. Zeros deflate to about a thousandth of
// themselves, so an entry of gigabytes fits in a test file of a few megabytes.

#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "deflated_entry.hpp"
#include "test_archives.hpp"

namespace lv_ora::test {

// `mebibytes` MiB of zeros as one raw DEFLATE stream: one MiB compressed once and ended by a full
// flush, so that it refers to nothing before it and can be repeated, then a closing empty block.
inline std::vector<std::uint8_t> deflated_zeros(std::uint64_t mebibytes) {
  const std::vector<std::uint8_t> mebibyte(1 << 20, 0);
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  std::vector<std::uint8_t> piece(deflateBound(&stream, mebibyte.size()) + 64);
  stream.next_in = const_cast<Bytef*>(mebibyte.data());
  stream.avail_in = static_cast<uInt>(mebibyte.size());
  stream.next_out = piece.data();
  stream.avail_out = static_cast<uInt>(piece.size());
  const bool flushed = deflate(&stream, Z_FULL_FLUSH) == Z_OK && stream.avail_in == 0;
  piece.resize(piece.size() - stream.avail_out);
  std::uint8_t end[16];
  stream.next_out = end;
  stream.avail_out = sizeof end;
  const bool finished = deflate(&stream, Z_FINISH) == Z_STREAM_END;
  deflateEnd(&stream);
  if (!flushed || !finished) throw std::runtime_error("deflate failed");
  std::vector<std::uint8_t> zeros;
  zeros.reserve(piece.size() * mebibytes + sizeof end);
  for (std::uint64_t i = 0; i < mebibytes; ++i) zeros.insert(zeros.end(), piece.begin(), piece.end());
  zeros.insert(zeros.end(), end, end + (sizeof end - stream.avail_out));
  return zeros;
}

// An archive of `entries`, then entry `name` holding `mebibytes` MiB of zeros while its headers declare
// `declared` bytes; its checksum is that of all the zeros.
inline void write_zip_understating(const std::filesystem::path& path, const std::vector<ZipEntry>& entries,
                                   const std::string& name, std::uint64_t mebibytes, std::uint64_t declared) {
  const std::vector<std::uint8_t> mebibyte(1 << 20, 0);
  const auto piece_crc = static_cast<std::uint32_t>(crc32_z(0, mebibyte.data(), mebibyte.size()));
  std::uint32_t crc = 0;
  for (std::uint64_t i = 0; i < mebibytes; ++i)
    crc = static_cast<std::uint32_t>(crc32_combine(crc, piece_crc, z_off_t(mebibyte.size())));
  const DeflatedEntry lying{name, deflated_zeros(mebibytes), declared, crc};
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("zip_open failed");
  for (const ZipEntry& entry : entries) {
    zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    if (zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0)
      throw std::runtime_error("zip_file_add failed");
  }
  if (zip_file_add(archive, name.c_str(), deflated_source(archive, lying), ZIP_FL_ENC_UTF_8) < 0)
    throw std::runtime_error("zip_file_add failed");
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
}

}  // namespace lv_ora::test
