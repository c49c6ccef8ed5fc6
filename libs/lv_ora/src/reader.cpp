/*
 * Reads an archive as one merged picture, as a document of plain layers, as a bare canvas size, or
 * as the raw bytes of a named entry. Each public function opens the archive for itself, so no
 * state passes from one call to the next. Both picture paths go through `document_of`, which
 * parses the stack, checks the declared sizes and then flattens; `read_merged` comes to it when no
 * usable merged picture is stored.
 */
#include "lv_ora/reader.hpp"

#include <fmt/format.h>

#include <variant>

#include "archive.hpp"
#include "budgeted_reader.hpp"
#include "declared_pixels.hpp"
#include "flatten.hpp"
#include "lv_ora/composite.hpp"
#include "lv_ora/stack.hpp"
#include "xml_events.hpp"

namespace lv_ora {
namespace {

// Shared by `document_of` and `canvas_size`, so both read "stack.xml" under the same bound.
constexpr std::uint64_t kStackXmlCap = 64ull * 1024 * 1024;

// The steps run from cheap to costly, and the first failure ends the read. An archive without
// "stack.xml" is invalid here, whereas `canvas_size` just gives no answer.
std::expected<Document, OraError> document_of(detail::BudgetedReader& reader) {
  auto xml = reader.read_entry("stack.xml", kStackXmlCap);
  if (!xml) return std::unexpected(xml.error());
  if (!*xml) return std::unexpected(OraError::invalid("missing stack.xml"));
  // A failed parse ends the read, warnings and all, so they can go straight to the reader's.
  auto parsed = parse_stack(**xml, reader.limits(), reader.warnings());
  if (!parsed) return std::unexpected(parsed.error());
  // Must stay ahead of `flatten`, which reads the layers' pictures: a document that declares too
  // much is refused before that work starts.
  if (auto fits = detail::check_declared_pixels(parsed->root, reader); !fits) {
    return std::unexpected(fits.error());
  }
  auto layers = detail::flatten(parsed->root, true, reader);
  if (!layers) return std::unexpected(layers.error());
  return Document{parsed->width, parsed->height, std::move(*layers)};
}

// The stored merged picture; none when it is missing or unusable, so that the layers stand in.
std::expected<std::optional<lv_engine::Raster>, OraError> stored_merged(const detail::Archive& archive,
                                                                        const Limits& limits) {
  detail::BudgetedReader reader(archive, limits, 0);
  auto picture = reader.read_png("mergedimage.png");
  if (!picture) {
    const auto& failure = picture.error().value();
    // These three kinds mean the stored picture cannot be had, which the layers can make up for.
    // Any other failure goes back to the caller, and the layers are not tried.
    const bool unusable = std::holds_alternative<OraError::Io>(failure) ||
                          std::holds_alternative<OraError::Zip>(failure) ||
                          std::holds_alternative<OraError::Png>(failure);
    if (unusable) return std::nullopt;
    return std::unexpected(picture.error());
  }
  return std::move(*picture);
}

// Stops at the first image element, wherever it stands; what follows it is never looked at.
struct CanvasFinder final : detail::XmlEvents {
  // Each side stays empty when its attribute is absent or is not a number that `parse_u32` takes.
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;

  std::expected<bool, OraError> start(std::string_view tag, const char* const* attributes) override {
    // Compared by local name, so a prefixed image element counts too; returning true moves on to
    // the next tag.
    if (detail::local_name(tag) != "image") return true;
    for (const char* const* pair = attributes; *pair != nullptr; pair += 2) {
      const std::string_view name = pair[0];
      if (name == "w") width = detail::parse_u32(pair[1]);
      if (name == "h") height = detail::parse_u32(pair[1]);
    }
    return false;
  }
  void end() override {}
};

}  // namespace

// Prefers the stored merged picture and composites the layers when there is none. An empty
// optional from `stored_merged` leads on to the layers; an error from it does not.
std::expected<lv_engine::Raster, OraError> read_merged(const std::filesystem::path& path,
                                                       const Limits& limits) {
  auto archive = detail::Archive::open(path);
  if (!archive) return std::unexpected(archive.error());
  auto merged = stored_merged(*archive, limits);
  if (!merged) return std::unexpected(merged.error());
  if (*merged) return std::move(**merged);
  // The layers get a budget of their own: what the merged picture took is not theirs to pay. Their
  // warnings are not read.
  detail::BudgetedReader reader(*archive, limits, 0);
  auto document = document_of(reader);
  if (!document) return std::unexpected(document.error());
  return composite(*document);
}

std::expected<ReadDocument, OraError> read_document(const std::filesystem::path& path, const Limits& limits) {
  auto archive = detail::Archive::open(path);
  if (!archive) return std::unexpected(archive.error());
  detail::BudgetedReader reader(*archive, limits);
  auto document = document_of(reader);
  if (!document) return std::unexpected(document.error());
  // Taken before the next line, which moves the warnings out of the reader.
  const std::size_t dropped = reader.warnings().dropped();
  return ReadDocument{std::move(*document), std::move(reader.warnings()).take_kept(), dropped};
}

// A quick look at the canvas size, with no picture decoded. Whatever goes wrong gives nullopt,
// without a reason, and the numbers are returned as declared, not held against any `Limits`.
std::optional<std::pair<std::uint32_t, std::uint32_t>> canvas_size(const std::filesystem::path& path) {
  auto archive = detail::Archive::open(path);
  if (!archive) return std::nullopt;
  auto entry = archive->find("stack.xml");
  if (!entry || !*entry) return std::nullopt;
  std::vector<std::uint8_t> xml;
  const auto read = archive->stream(**entry, kStackXmlCap, [&](std::span<const std::uint8_t> piece) {
    xml.insert(xml.end(), piece.begin(), piece.end());
    // An empty success asks for the next piece.
    return std::expected<void, OraError>{};
  });
  if (!read) return std::nullopt;
  CanvasFinder finder;
  if (!detail::read_xml_events(xml, finder) || !finder.width || !finder.height) return std::nullopt;
  return std::pair{*finder.width, *finder.height};
}

// Streams one entry to `sink`. False means that the archive has no such entry, and then the sink
// was not called. After an error the sink may already hold some pieces, so its caller must not
// take them for the whole entry.
std::expected<bool, OraError> read_extra(const std::filesystem::path& path, const std::string& name,
                                         std::uint64_t cap, const EntrySink& sink) {
  auto archive = detail::Archive::open(path);
  if (!archive) return std::unexpected(archive.error());
  auto entry = archive->find(name);
  if (!entry) return std::unexpected(entry.error());
  if (!*entry) return false;
  // The cap is inclusive: with a cap of 100, an entry declaring 100 bytes is streamed and one
  // declaring 101 is refused before the sink gets anything.
  if ((*entry)->declared_size > cap) {
    return std::unexpected(OraError::invalid(fmt::format("{} is too large", name)));
  }
  // The declared size, now known to be within the cap, bounds the read.
  if (auto sent = archive->stream(**entry, UINT64_MAX, sink); !sent) return std::unexpected(sent.error());
  return true;
}

// Gathers the streamed pieces in memory. A missing entry gives nullopt and an entry of no bytes
// gives an empty vector, so callers can tell them apart; on failure the partial bytes are dropped.
std::expected<std::optional<std::vector<std::uint8_t>>, OraError> read_extra(
    const std::filesystem::path& path, const std::string& name, std::uint64_t cap) {
  std::vector<std::uint8_t> bytes;
  auto found = read_extra(path, name, cap, [&](std::span<const std::uint8_t> piece) {
    bytes.insert(bytes.end(), piece.begin(), piece.end());
    return std::expected<void, OraError>{};
  });
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::nullopt;
  return bytes;
}

}  // namespace lv_ora
