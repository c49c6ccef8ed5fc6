#pragma once
// The byte range of an asset: answer for a "Range" request. WebKit reads a custom-scheme stream to its
// end, so a range answer must carry exactly the bytes of the range, and no more than a bounded piece
// of an open-ended range ("bytes=N-") at a time.

#include <cstdint>
#include <optional>
#include <string_view>

namespace lv_shell::detail {

struct ByteRange {
  std::uint64_t first;
  std::uint64_t last;  // inclusive
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

enum class RangeStatus { whole_file, partial, unsatisfiable };

struct RangeAnswer {
  RangeStatus status;
  ByteRange range;  // for partial answers
};

// `header` is the Range header (nullopt when absent). A header this does not understand (several
// ranges, other units) is ignored and the whole file is sent, as HTTP allows.
RangeAnswer answer_range(std::optional<std::string_view> header, std::uint64_t file_size,
                         std::uint64_t max_piece);

}  // namespace lv_shell::detail
