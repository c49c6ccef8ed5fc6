/*
 * Turns a layer's "src" into the archive entry that holds its picture. The path is confined before
 * its extension is checked or the archive searched, so an unsafe path is an error even when it
 * does not name a PNG.
 */
#include "layer_source.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "entry_path.hpp"

namespace lv_ora::detail {
namespace {

// Compares the last four characters without regard to case: "data/A.PNG" passes. The entry's
// content is not looked at.
bool names_png(std::string_view path) {
  if (path.size() < 4) return false;
  std::string tail(path.substr(path.size() - 4));
  // std::tolower is undefined for negative values, hence the unsigned char.
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".png";
}

}  // namespace

std::expected<std::variant<Archive::Entry, NoSource>, OraError> layer_source(const Attributes& attributes,
                                                                             const Archive& archive) {
  const auto src = attributes.find("src");
  if (src == attributes.end()) return NoSource::no_src;
  const auto path = confined_entry_path(src->second);
  if (!path) return std::unexpected(path.error());
  if (!names_png(*path)) return NoSource::not_png;
  auto entry = archive.find(*path);
  if (!entry) return std::unexpected(entry.error());
  if (!*entry) return NoSource::missing;
  // A link would name a file outside the archive to whoever unpacks it; inside, it is never followed.
  if ((*entry)->is_link) return std::unexpected(OraError::unsafe_path(src->second));
  return std::move(**entry);
}

}  // namespace lv_ora::detail
