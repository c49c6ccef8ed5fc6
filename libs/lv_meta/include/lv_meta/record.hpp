#pragma once
// An EXIF record as the reader hands it over: every field in the reader's order, with its directory,
// its context, its tag and its value in the EXIF type it was stored with, plus the reader's name of
// the tag and its display text of the value.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lv_meta {

enum class Context { tiff, exif, gps, interop };

enum class Type {
  byte, ascii, short_, long_, rational, sbyte, undefined, sshort, slong, srational, float_, double_,
  unknown,
};

struct Rational {
  std::uint32_t num = 0;
  std::uint32_t den = 0;
};
struct SignedRational {
  std::int32_t num = 0;
  std::int32_t den = 0;
};

struct Field {
  std::uint8_t directory = 0;  // 0 for the picture's directories, 1 for the thumbnail's
  Context context = Context::tiff;
  std::uint16_t tag = 0;
  Type type = Type::unknown;
  std::size_t count = 0;                      // values of the type (bytes for ASCII and UNDEFINED)
  std::vector<std::uint32_t> integers;        // BYTE, SHORT, LONG
  std::vector<Rational> rationals;            // RATIONAL
  std::vector<SignedRational> srationals;     // SRATIONAL
  std::vector<std::string> strings;           // ASCII, split at NUL bytes
  std::optional<std::string> name;            // none for a tag the reader does not know
  std::string display;                        // the reader's text of the value
};

using Record = std::vector<Field>;

// The bytes of an ASCII value as strings: split at each NUL, the piece after a final NUL dropped.
std::vector<std::string> split_ascii(const std::uint8_t* bytes, std::size_t size);

}  // namespace lv_meta
