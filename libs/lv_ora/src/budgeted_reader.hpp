#pragma once
// Reading entries and decoding pictures out of one archive, each charged against the reader's limits
// before the memory for it is taken: entry bytes by their declared size, which the archive holds the
// read to, pixels by the PNG header's size.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive.hpp"
#include "lv_engine/png_read.hpp"
#include "lv_ora/document.hpp"
#include "lv_ora/warnings.hpp"

namespace lv_ora::detail {

// a + b, or the largest value where that would wrap: read bounds and budgets never wrap to nothing.
inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

inline constexpr std::uint64_t kNoCap = UINT64_MAX;

class BudgetedReader {
 public:
  // `warnings_kept` 0 where nobody reads the warnings.
  BudgetedReader(const Archive& archive, const Limits& limits, std::size_t warnings_kept = Warnings::kKept)
      : archive_(archive), limits_(limits), warnings_(warnings_kept) {}

  // The bytes of entry `name`, none when it is missing; `Limit` "entry `{}` is too large" when it is
  // declared larger than both `cap` and what is left of the byte budget allow, `Zip` when it holds
  // more than it declares.
  std::expected<std::optional<std::vector<std::uint8_t>>, OraError> read_entry(const std::string& name,
                                                                               std::uint64_t cap);
  // The same for an entry already found.
  std::expected<std::vector<std::uint8_t>, OraError> read_entry(const Archive::Entry& entry,
                                                                std::uint64_t cap);

  // The picture in `png`, none (with a warning) when it is no PNG at all; `name` is for messages.
  // `arrived`, when given, tells how much of `png` is there yet, as for lv_engine::PngReader.
  std::expected<std::optional<lv_engine::Raster>, OraError> decode_png(
      std::span<const std::uint8_t> png, std::string_view name, lv_engine::PngReader::Arrived arrived = {});

  // What read_entry and then decode_png give for entry `name` with no cap, none when it is missing,
  // but with the decoding under way while the entry is still being inflated. A failed read wins over
  // the decoding's result, as if the read had ended before the decoding began.
  std::expected<std::optional<lv_engine::Raster>, OraError> read_png(const std::string& name);

  // `Limit` when a picture of this size may not be decoded at all: more than `max_pixels`.
  std::expected<void, OraError> admit_picture(std::string_view name, std::uint32_t width,
                                              std::uint32_t height) const;
  // Charges `pixels` decoded or drawn pixels, 4 bytes each, against the byte budget.
  std::expected<void, OraError> charge_pixels(std::uint64_t pixels);
  // The same test without the charge: whether that many more pixels would still fit.
  std::expected<void, OraError> afford_pixels(std::uint64_t pixels) const;

  const Archive& archive() const { return archive_; }
  const Limits& limits() const { return limits_; }
  Warnings& warnings() { return warnings_; }

 private:
  // `Limit` when `entry` says it holds more than a read capped at `cap` may still take.
  std::expected<void, OraError> within_allowance(const Archive::Entry& entry, std::uint64_t cap) const;

  const Archive& archive_;
  const Limits& limits_;
  Warnings warnings_;
  std::uint64_t bytes_read_ = 0;
  std::uint64_t pixel_bytes_ = 0;
};

}  // namespace lv_ora::detail
