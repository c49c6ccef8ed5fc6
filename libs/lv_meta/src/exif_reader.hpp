#pragma once
// The EXIF reader (libexif) behind the record: lenient, so damaged entries are passed over and the
// rest is kept, and nothing is added or "fixed" that the file does not hold.

#include <cstdint>
#include <span>

#include "lv_meta/record.hpp"

namespace lv_meta {

// The fields of a TIFF structure (starting with "II" or "MM"); empty when nothing can be read.
Record parse_exif(std::span<const std::uint8_t> tiff);

}  // namespace lv_meta
