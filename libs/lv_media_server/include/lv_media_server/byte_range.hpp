#pragma once
// The one byte range a media request may ask for. Players ask for a single range ("bytes=N-" while
// streaming, "bytes=A-B" when seeking); several ranges in one request are answered as if none were
// asked, with the whole file, which HTTP allows.

#include <cstdint>
#include <string_view>
#include <variant>

namespace lv_media_server {

struct WholeFile {
  bool operator==(const WholeFile&) const = default;
};

// Bytes first..last of the file, both inclusive.
struct ByteSpan {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::uint64_t length() const { return last - first + 1; }
  bool operator==(const ByteSpan&) const = default;
};

// The range starts at or beyond the end (or the file is empty): answered with 416.
struct Unsatisfiable {
  bool operator==(const Unsatisfiable&) const = default;
};

using RangeAnswer = std::variant<WholeFile, ByteSpan, Unsatisfiable>;

// `header` is the request's Range value, empty when it has none. A value that is not a byte range
// is ignored (the whole file), as HTTP asks.
RangeAnswer answer_range(std::string_view header, std::uint64_t file_size);

}  // namespace lv_media_server
