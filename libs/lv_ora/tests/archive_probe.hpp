#pragma once
// Looks inside a written archive the way a strict reader would: the local headers in file order, as
// raw bytes, and each entry's content through libzip.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lv_ora::test {

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path);

struct LocalHeader {
  std::string name;
  std::uint16_t method = 0;
  std::uint16_t dos_time = 0;
  std::uint16_t dos_date = 0;
  std::uint16_t extra_length = 0;
  std::uint16_t flags = 0;
};

// The local headers from the start of the file up to the central directory.
std::vector<LocalHeader> local_headers(const std::vector<std::uint8_t>& archive);

struct Entry {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> compressed;  // the entry's data as stored, before inflating
  bool intact = false;                   // read to its end with its size and checksum as the directory says
  std::uint8_t opsys = 0;
  std::uint32_t attributes = 0;
};

// What libzip stores for `bytes` deflated at `level`: a raw stream with the largest window and memory level.
std::vector<std::uint8_t> deflated_like_libzip(const std::vector<std::uint8_t>& bytes, int level);

// Every entry in central-directory order; empty when libzip cannot open the archive.
std::vector<Entry> entries(const std::filesystem::path& archive);

}  // namespace lv_ora::test
