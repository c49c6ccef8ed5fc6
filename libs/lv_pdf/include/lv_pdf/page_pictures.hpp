#pragma once
// Names for the pictures of rendered PDF pages. A document's pictures share one folder whose name comes
// from the PDF's path text alone (the PDF itself is never opened), so every render of a page in one run
// lands on the same file.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lv_pdf::pictures {

// SipHash-1-3 with the given 128-bit key (k0 the low half).
std::uint64_t siphash13(std::span<const std::uint8_t> bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);

// The document key: SipHash-1-3 under the all-zero key of the path's UTF-8 bytes followed by 0xFF.
std::uint64_t document_key(std::string_view path_text);

// "{pid}-{key as 16 lower-case hex digits}".
std::string folder_name(std::uint32_t pid, std::uint64_t key);

// "%XX" (either case) becomes that byte; anything else, a stray or short '%' included, stays as it is.
// The bytes are then read as UTF-8, each bad sequence becoming U+FFFD.
std::string percent_decode(std::string_view text);

// "{stem} p{number:04}.png", the number being index + 1 (computed in 64 bits, so the last 32-bit index
// still gives 4294967296).
std::string page_file_name(std::string_view stem, std::uint32_t index);

}  // namespace lv_pdf::pictures
