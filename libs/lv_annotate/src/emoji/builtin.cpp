/*
 * Finds the SVG text of an emoji the program draws itself. A key must first be in the fixed list
 * and then have a document among those compiled in; failing either gives none.
 */
#include "builtin.hpp"

#include <algorithm>

namespace lv_annotate::emoji {

// Ordered by code point, not as text: "2b55" stands before "1f192", so a binary search by string
// would fail here. Too many keys do not compile, but too few leave empty entries at the end
// without an error.
const std::array<std::string_view, kBuiltinCount> kBuiltinKeys{
    "203c",  "2049",  "2196",  "2197",  "2198",  "2199",  "21a9",  "23f0",  "23f3",  "2600",  "2611",
    "2615",  "261d",  "2699",  "26a0",  "26a1",  "26d4",  "2705",  "270b",  "270c",  "270d",  "270f",
    "2714",  "2728",  "2744",  "274c",  "274e",  "2753",  "2757",  "2764",  "2795",  "2796",  "27a1",
    "2b05",  "2b06",  "2b07",  "2b50",  "2b55",  "1f192", "1f195", "1f197", "1f308", "1f31f", "1f331",
    "1f340", "1f355", "1f37a", "1f381", "1f389", "1f3af", "1f3c1", "1f3c6", "1f41b", "1f41e", "1f431",
    "1f436", "1f440", "1f446", "1f447", "1f448", "1f449", "1f44b", "1f44c", "1f44d", "1f44e", "1f44f",
    "1f47b", "1f480", "1f494", "1f499", "1f49a", "1f49b", "1f49c", "1f4a1", "1f4a5", "1f4a9", "1f4aa",
    "1f4ac", "1f4ad", "1f4af", "1f4b0", "1f4bb", "1f4c5", "1f4cc", "1f4cd", "1f4ce", "1f4dd", "1f4e3",
    "1f4e6", "1f4f1", "1f4f7", "1f501", "1f504", "1f50d", "1f511", "1f512", "1f513", "1f514", "1f51d",
    "1f525", "1f534", "1f535", "1f5a4", "1f5b1", "1f600", "1f601", "1f602", "1f603", "1f604", "1f605",
    "1f606", "1f609", "1f60a", "1f60d", "1f60e", "1f60f", "1f610", "1f618", "1f621", "1f622", "1f624",
    "1f62c", "1f62d", "1f62e", "1f631", "1f632", "1f633", "1f634", "1f642", "1f644", "1f648", "1f64c",
    "1f64f", "1f680", "1f6a7", "1f6ab", "1f6e0", "1f7e0", "1f7e1", "1f7e2", "1f7e3", "1f914", "1f916",
    "1f919", "1f91d", "1f91e", "1f921", "1f922", "1f923", "1f928", "1f929", "1f92e", "1f92f", "1f947",
    "1f973", "1f97a", "1f984", "1f9e1", "1f9ea", "1fae0", "1fae3", "1faf5",
};

std::optional<std::string_view> builtin_document(std::string_view key) {
  // A linear walk of the keys: a text the program does not draw never reaches the documents.
  if (std::ranges::find(kBuiltinKeys, key) == kBuiltinKeys.end()) return std::nullopt;
  const auto documents = embedded_documents();
  // Relies on the documents being sorted by name. lower_bound gives the first name not less than
  // the key, which may be a different one, hence the comparison below.
  const auto found = std::ranges::lower_bound(documents, key, {}, &EmbeddedDocument::name);
  if (found == documents.end() || found->name != key) return std::nullopt;
  return found->text;
}

}  // namespace lv_annotate::emoji
