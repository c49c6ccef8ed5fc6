#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "lv_pdf/error.hpp"

namespace lv_pdf {

// `bytes` as one zlib stream (RFC 1950: header, DEFLATE at level 6, Adler-32), as /FlateDecode reads it.
std::expected<std::string, PdfError> zlib(std::span<const std::uint8_t> bytes);

}  // namespace lv_pdf
