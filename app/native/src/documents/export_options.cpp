/*
 * Reads the export choices from JSON, translates them into encoder settings and matches them
 * against the destination's extension. ExportKind ties these together: its numeric value indexes
 * the name tables, so a kind added or moved in the enum must be added or moved in both tables, and
 * in the switches too.
 */
#include "documents/export_options.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <vector>

#include "documents/file_names.hpp"
#include "lv_base/utf8.hpp"

namespace lv_app_lib::documents {
namespace {

namespace json = lv_base::json;
using lv_engine::encode::ExportFormat;
using Encoding = lv_engine::encode::ExportKind;

// In the order of ExportKind.
constexpr std::array<std::string_view, 6> kind_names{"png", "jpeg", "webp", "tiff", "bmp", "ora"};
constexpr std::array<std::string_view, 6> display_names{"Png", "Jpeg", "Webp", "Tiff", "Bmp", "Ora"};

// Spelled in lower case, because check_extension lowers the destination's extension before
// comparing.
std::vector<std::string_view> extensions_of(ExportKind kind) {
  switch (kind) {
    case ExportKind::png: return {"png"};
    case ExportKind::jpeg: return {"jpg", "jpeg"};
    case ExportKind::webp: return {"webp"};
    case ExportKind::tiff: return {"tif", "tiff"};
    case ExportKind::bmp: return {"bmp"};
    case ExportKind::ora: return {"ora"};
  }
  return {};
}

// Has to equal the number of fields listed in the ExportOptions reader below.
constexpr std::size_t option_fields = 4;

}  // namespace

json::Status read_json(const json::Json& v, ExportKind& out, const json::ReadContext&) {
  auto index = json::read_variant_name(v, kind_names);
  if (!index) return std::unexpected(index.error());
  // The position in kind_names is the enum value: "webp" is at index 2, which is ExportKind::webp.
  out = static_cast<ExportKind>(*index);
  return {};
}

json::Status read_json(const json::Json& v, ExportOptions& out, const json::ReadContext& ctx) {
  // Unlike an object, the array form leaves no field out, however optional.
  if (v.is_array() && v.size() < option_fields) {
    return std::unexpected(json::invalid_length(v.size(), "struct ExportOptions with 4 elements"));
  }
  // Filled apart from `out`, so a failed read leaves the caller's options as they were.
  ExportOptions options;
  const std::array fields{
      json::required("format", options.format), json::optional("quality", options.quality),
      json::optional("lossless", options.lossless), json::optional("compress", options.compress)};
  if (auto status = json::read_record(v, "struct ExportOptions", fields, ctx); !status) return status;
  out = options;
  return {};
}

std::expected<ExportFormat, CmdError> flat_format(const ExportOptions& options) {
  const std::uint8_t quality = options.quality.value_or(90);
  // Applies to each flat kind, including those without a use for quality. The type admits 0 and
  // 101 to 255, so the range needs checking.
  if (quality < 1 || quality > 100) {
    return std::unexpected(CmdError::invalid("quality must be between 1 and 100"));
  }
  switch (options.format) {
    case ExportKind::png:
      // `compress` is looked at only for PNG and `lossless` only for WebP; set on another kind,
      // they are ignored without an error.
      return ExportFormat{options.compress.value_or(false) ? Encoding::PngPalette : Encoding::Png, quality};
    case ExportKind::jpeg: return ExportFormat{Encoding::Jpeg, quality};
    case ExportKind::webp:
      return ExportFormat{options.lossless.value_or(false) ? Encoding::WebpLossless : Encoding::WebpLossy,
                          quality};
    case ExportKind::tiff: return ExportFormat{Encoding::Tiff, quality};
    case ExportKind::bmp: return ExportFormat{Encoding::Bmp, quality};
    case ExportKind::ora: break;
  }
  return std::unexpected(
      CmdError::invalid("OpenRaster is written by the layered exporter, not the flat encoder"));
}

std::expected<void, CmdError> check_extension(std::string_view destination, ExportKind kind) {
  std::string extension(extension_of(destination));
  // A name that is not UTF-8 has no extension to compare.
  if (!lv_base::utf8::is_valid(extension)) extension.clear();
  // Only A to Z are lowered, independent of the locale: "Photo.JPG" is compared as "jpg".
  std::ranges::transform(extension, extension.begin(),
                         [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  const auto accepted = extensions_of(kind);
  // An empty extension is in none of the lists, so a destination such as "photo" is refused for
  // every kind.
  if (std::ranges::find(accepted, extension) != accepted.end()) return {};
  if (kind == ExportKind::ora) {
    return std::unexpected(
        CmdError::invalid("the file extension must be \".ora\" for the OpenRaster format"));
  }
  return std::unexpected(
      CmdError::invalid(fmt::format("the file extension \".{}\" does not match the {} format", extension,
                                    display_names[static_cast<std::size_t>(kind)])));
}

}  // namespace lv_app_lib::documents
