#pragma once
// Entries compressed before the archive is written. libzip compresses the entries of an archive one
// after another while it writes them; compressed here instead, the entries of one document are
// compressed side by side, each by the job that made its bytes, and libzip copies them as they are.

#include <zip.h>

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "lv_ora/document.hpp"

namespace lv_ora {

struct DeflatedEntry {
  std::string name;
  std::vector<std::uint8_t> compressed;  // raw DEFLATE data, as it sits in the archive
  std::uint64_t size = 0;                // of the data before compression
  std::uint32_t crc = 0;                 // CRC-32 of the data before compression
};

// `bytes` compressed the way libzip compresses an entry at `level`, so the archive is the same as if
// libzip had done it.
std::expected<DeflatedEntry, OraError> deflate_entry(std::string name, std::span<const std::uint8_t> bytes,
                                                     int level);

// A source for zip_file_add that hands libzip the entry's data already compressed; `entry` must stay
// alive until the archive is closed or discarded.
zip_source_t* deflated_source(zip_t* archive, const DeflatedEntry& entry);

}  // namespace lv_ora
