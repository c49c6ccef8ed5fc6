/*
 * Reads archive entries and decodes PNG pictures while keeping two running totals, one of entry
 * bytes and one of decoded pixel bytes, each held against `max_bytes`. An entry's declared size is
 * checked before memory is taken for it, and a picture's dimensions before its pixels are decoded.
 * For a picture stored as an entry, inflation and decoding overlap, and the entry's own outcome is
 * settled before the picture is returned.
 */
#include "budgeted_reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <variant>

#include "arriving_entry.hpp"
#include "lv_engine/png_read.hpp"
#include "warn.hpp"

namespace lv_ora::detail {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {137, 80, 78, 71, 13, 10, 26, 10};

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  // Dividing first finds the overflow without causing it; a wrapped product could look small
  // enough to pass a limit. The test for zero guards the division.
  return a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b;
}

// The codec's own words, without the engine's "decode failed: " in front.
OraError png_failure(const lv_engine::EngineError& error) {
  if (const auto* decode = std::get_if<lv_engine::EngineError::Decode>(&error.value())) {
    return OraError::png(decode->what);
  }
  return OraError::png(error.text());
}

OraError too_large(const Archive::Entry& entry) {
  return OraError::limit(fmt::format("entry `{}` is too large", entry.name));
}

}  // namespace

std::expected<std::optional<std::vector<std::uint8_t>>, OraError> BudgetedReader::read_entry(
    const std::string& name, std::uint64_t cap) {
  auto entry = archive_.find(name);
  if (!entry) return std::unexpected(entry.error());
  // A missing entry is an empty result, not an error, so callers can tell it from a damaged
  // archive.
  if (!*entry) return std::nullopt;
  auto bytes = read_entry(**entry, cap);
  if (!bytes) return std::unexpected(bytes.error());
  return std::move(*bytes);
}

std::expected<void, OraError> BudgetedReader::within_allowance(const Archive::Entry& entry,
                                                               std::uint64_t cap) const {
  // The comparison keeps the unsigned subtraction from wrapping. With `max_bytes` 100, 70 already
  // read and a cap of 50, 30 are left and an entry declaring 31 is refused.
  const std::uint64_t left = limits_.max_bytes > bytes_read_ ? limits_.max_bytes - bytes_read_ : 0;
  if (entry.declared_size > std::min(cap, left)) return std::unexpected(too_large(entry));
  return {};
}

std::expected<std::vector<std::uint8_t>, OraError> BudgetedReader::read_entry(const Archive::Entry& entry,
                                                                              std::uint64_t cap) {
  if (auto allowed = within_allowance(entry, cap); !allowed)
    return std::unexpected(std::move(allowed.error()));
  std::vector<std::uint8_t> bytes;
  // One allocation is enough, because the read fails before the sink gets a byte beyond the
  // declared size.
  bytes.reserve(entry.declared_size);
  // Read to the end, where libzip checks the checksum; the declared size, charged above, bounds it.
  const auto sent = archive_.stream(entry, UINT64_MAX, [&](std::span<const std::uint8_t> piece) {
    bytes.insert(bytes.end(), piece.begin(), piece.end());
    return std::expected<void, OraError>{};
  });
  if (!sent) return std::unexpected(sent.error());
  // Charges what really came, which may be less than the entry declared.
  bytes_read_ += *sent;
  return bytes;
}

std::expected<std::optional<lv_engine::Raster>, OraError> BudgetedReader::read_png(const std::string& name) {
  auto found = archive_.find(name);
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::nullopt;
  const Archive::Entry& entry = **found;
  // Must come before ArrivingEntry is built, as that allocates the whole declared size at once.
  if (auto allowed = within_allowance(entry, kNoCap); !allowed)
    return std::unexpected(std::move(allowed.error()));
  ArrivingEntry arriving(archive_, entry);
  auto picture =
      decode_png(arriving.room(), name, [&](std::size_t wanted) { return arriving.arrived(wanted); });
  // Called whatever the decoder returned, since the archive is not free for other use until then.
  // A read error is reported ahead of the decoder's result: a broken entry also makes the decoder
  // fail, and the archive error names the cause.
  const auto read = arriving.finish();
  if (!read) return std::unexpected(read.error());
  bytes_read_ += *read;
  return picture;
}

std::expected<std::optional<lv_engine::Raster>, OraError> BudgetedReader::decode_png(
    std::span<const std::uint8_t> png, std::string_view name, lv_engine::PngReader::Arrived arrived) {
  // With a callback this waits for the first 8 bytes or the end of the entry; without one, all
  // bytes are already there.
  const std::size_t present = arrived ? std::min(arrived(kPngSignature.size()), png.size()) : png.size();
  // The length test must stay first, because the comparison reads 8 bytes from `png`.
  if (present < kPngSignature.size() ||
      !std::equal(kPngSignature.begin(), kPngSignature.end(), png.begin())) {
    warn(warnings_, "`{}` is not a PNG; ignored", name);
    return std::nullopt;
  }
  auto reader = lv_engine::PngReader::open(png, std::move(arrived));
  if (!reader) return std::unexpected(png_failure(reader.error()));
  // Both checks use the size the PNG states and run before `read_pixels`, so a small file claiming
  // a huge picture is refused before it is decoded.
  if (auto admitted = admit_picture(name, reader->width(), reader->height()); !admitted) {
    return std::unexpected(admitted.error());
  }
  const std::uint64_t pixels = std::uint64_t{reader->width()} * reader->height();
  if (auto charged = charge_pixels(pixels); !charged) return std::unexpected(charged.error());
  auto picture = reader->read_pixels();
  if (!picture) return std::unexpected(png_failure(picture.error()));
  return std::move(*picture);
}

std::expected<void, OraError> BudgetedReader::admit_picture(std::string_view name, std::uint32_t width,
                                                            std::uint32_t height) const {
  // Widened to 64 bits first: 65536 x 65536 would wrap to 0 in 32 bits and pass.
  if (std::uint64_t{width} * height <= limits_.max_pixels) return {};
  return std::unexpected(
      OraError::limit(fmt::format("`{}` is {}x{}, over {} pixels", name, width, height, limits_.max_pixels)));
}

std::expected<void, OraError> BudgetedReader::charge_pixels(std::uint64_t pixels) {
  auto affordable = afford_pixels(pixels);
  // Added even when the picture is refused, so a refused one still uses up the budget for those
  // after it. The check comes first, or these pixels would count twice.
  pixel_bytes_ = saturating_add(pixel_bytes_, saturating_mul(pixels, 4));
  return affordable;
}

std::expected<void, OraError> BudgetedReader::afford_pixels(std::uint64_t pixels) const {
  // Four bytes for each RGBA pixel: 1000 pixels need 4000 bytes on top of those already charged.
  // Nothing is recorded here, so this can be asked without spending.
  if (saturating_add(pixel_bytes_, saturating_mul(pixels, 4)) > limits_.max_bytes) {
    return std::unexpected(OraError::limit("decoded pixel data exceeds the memory limit"));
  }
  return {};
}

}  // namespace lv_ora::detail
