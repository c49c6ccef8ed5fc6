#pragma once
// Entries compressed before the archive is written. libzip compresses the entries of an archive one
// after another while it writes them; compressed here instead, the entries of one document are
// compressed side by side, each by the job that made its bytes, and libzip copies them as they are.

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "lv_ora/document.hpp"

namespace lv_ora {

// Entries larger than this are compressed in pieces of this size side by side (see deflate_entry).
inline constexpr std::size_t kDeflatePieceBytes = std::size_t{512} << 10;

struct DeflatedEntry {
  std::string name;
  std::vector<std::uint8_t> compressed;  // raw DEFLATE data, as it sits in the archive
  std::uint64_t size = 0;                // of the data before compression
  std::uint32_t crc = 0;                 // CRC-32 of the data before compression
};

// `bytes` compressed at `level` with libzip's settings. Up to one piece the data is exactly what libzip
// would write; a longer entry is still one DEFLATE stream, its pieces joined by sync flushes.
std::expected<DeflatedEntry, OraError> deflate_entry(std::string name, std::span<const std::uint8_t> bytes,
                                                     int level);

// A source for zip_file_add that hands libzip the entry's data already compressed; `entry` must stay
// alive until the archive is closed or discarded.
zip_source_t* deflated_source(zip_t* archive, const DeflatedEntry& entry);

}  // namespace lv_ora
