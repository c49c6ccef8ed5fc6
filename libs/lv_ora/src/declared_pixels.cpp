/*
 * Sums the pixel counts that the layer pictures of a stack declare, without decoding a picture.
 * check_declared_pixels starts the sum, add_declared walks the tree depth-first and adds to it,
 * and the reader tests each picture alone during the walk and the total at the end.
 */
#include "declared_pixels.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "layer_source.hpp"

namespace lv_ora::detail {
namespace {

// The signature, then the first chunk's length and type, then width and height: IHDR is always first.
constexpr std::array<std::uint8_t, 8> kSignatureBytes = {137, 80, 78, 71, 13, 10, 26, 10};
// Counted from the start: 8 signature bytes, 4 of length, 4 of type, width at 16 and height at 20,
// so 24 in all.
constexpr std::size_t kSizeEnd = 24;

// PNG stores numbers with the highest byte first: 0, 0, 4, 0 reads as 1024. No bounds check here;
// header_size makes sure of 24 bytes before calling.
std::uint32_t big_endian_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> header_size(const std::vector<std::uint8_t>& head) {
  if (head.size() < kSizeEnd || !std::equal(kSignatureBytes.begin(), kSignatureBytes.end(), head.begin()) ||
      std::memcmp(head.data() + 12, "IHDR", 4) != 0) {
    return std::nullopt;
  }
  return std::pair{big_endian_at(head, 16), big_endian_at(head, 20)};
}

// In the order the layers are decoded, so that the first refusal names the layer decoding would name.
std::expected<void, OraError> add_declared(const StackSpec& stack, BudgetedReader& reader,
                                           std::uint64_t& pixels) {
  for (auto child = stack.children.rbegin(); child != stack.children.rend(); ++child) {
    if (const auto* nested = std::get_if<std::unique_ptr<StackSpec>>(&*child)) {
      if (auto added = add_declared(**nested, reader, pixels); !added) return added;
      continue;
    }
    const Attributes& attributes = std::get<LayerSpec>(*child).attributes;
    const auto source = layer_source(attributes, reader.archive());
    if (!source) return std::unexpected(source.error());
    const auto* entry = std::get_if<Archive::Entry>(&*source);
    // No entry to measure; read_layer in flatten.cpp warns about such a layer.
    if (entry == nullptr) continue;
    std::vector<std::uint8_t> head;
    const auto read = reader.archive().stream(*entry, kSizeEnd, [&](std::span<const std::uint8_t> piece) {
      head.insert(head.end(), piece.begin(), piece.end());
      return std::expected<void, OraError>{};
    });
    const auto size = read ? header_size(head) : std::nullopt;
    // A failed read or a short or foreign header adds nothing and does not end the check.
    if (!size) continue;
    if (auto admitted = reader.admit_picture(attributes.at("src"), size->first, size->second); !admitted) {
      return admitted;
    }
    // Two 32-bit sides cannot overflow 64 bits, but the sum over many layers could; it sticks at
    // the largest value instead of wrapping to a small one that would pass.
    pixels = saturating_add(pixels, std::uint64_t{size->first} * size->second);
  }
  return {};
}

}  // namespace

std::expected<void, OraError> check_declared_pixels(const StackSpec& root, BudgetedReader& reader) {
  std::uint64_t pixels = 0;
  if (auto added = add_declared(root, reader, pixels); !added) return added;
  return reader.afford_pixels(pixels);
}

}  // namespace lv_ora::detail
