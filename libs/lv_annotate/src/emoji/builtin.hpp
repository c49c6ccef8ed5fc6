#pragma once
// The built-in emoji: the keys the program draws itself, and the SVG document of each, compiled into
// the executable from the files under emoji/ (one "<key>.svg" per key).

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace lv_annotate::emoji {

// Each key is one Unicode code point in lower-case hexadecimal without leading zeros.
inline constexpr std::size_t kBuiltinCount = 162;
extern const std::array<std::string_view, kBuiltinCount> kBuiltinKeys;

struct EmbeddedDocument {
  std::string_view name;  // the file name without ".svg"
  std::string_view text;
};
// Every document found under emoji/ at build time, sorted by name.
std::span<const EmbeddedDocument> embedded_documents();

// The document of a built-in key; none for any other text, and for a key whose file is missing.
std::optional<std::string_view> builtin_document(std::string_view key);

}  // namespace lv_annotate::emoji
