#pragma once
// What the export dialogue asks for, and how that becomes the engine's encoder settings. The chosen
// kind must agree with the destination's extension before a single pixel is rendered.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "lv_app_lib/cmd_error.hpp"
#include "lv_base/json_read.hpp"
#include "lv_engine/encode.hpp"

namespace lv_app_lib::documents {

enum class ExportKind { png, jpeg, webp, tiff, bmp, ora };

struct ExportOptions {
  ExportKind format = ExportKind::png;
  std::optional<std::uint8_t> quality = std::nullopt;  // 90 when not given; 1 to 100 for the flat formats
  std::optional<bool> lossless = std::nullopt;         // WebP only
  std::optional<bool> compress = std::nullopt;         // PNG only: a palette PNG
};

// A string naming the kind ("png", "jpeg", ..., "ora"), or a map of that one name to null.
lv_base::json::Status read_json(const lv_base::json::Json& v, ExportKind& out,
                                const lv_base::json::ReadContext& ctx = {});
// An object with "format" required and the other keys optional, or an array of all four fields.
lv_base::json::Status read_json(const lv_base::json::Json& v, ExportOptions& out,
                                const lv_base::json::ReadContext& ctx = {});

// The engine's format for a flat kind; "invalid" for a quality outside 1..100 or for OpenRaster.
std::expected<lv_engine::encode::ExportFormat, CmdError> flat_format(const ExportOptions& options);

// "invalid" unless the destination's extension belongs to the chosen kind (ASCII case ignored).
std::expected<void, CmdError> check_extension(std::string_view destination, ExportKind kind);

}  // namespace lv_app_lib::documents
