#pragma once
// Writing an open, annotated picture to a file the user chose: flat, with the annotations burnt in, or
// as a two-layer OpenRaster document when the options ask for it. The file appears whole or not at all.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "documents/export_options.hpp"
#include "documents/padding.hpp"
#include "lv_annotate/annotation.hpp"
#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/cmd_error.hpp"
#include "lv_base/json_read.hpp"

namespace lv_app_lib::documents {

struct ExportReport {
  std::string out_path;  // exactly as the caller gave it
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double render_ms = 0;
  double encode_ms = 0;  // encoding alone, or writing the whole archive
  std::uint64_t bytes = 0;
  std::vector<std::string> warnings;
};

// {"outPath", "width", "height", "renderMs", "encodeMs", "bytes", "redactionsVerified": true, "warnings"}.
lv_base::json::Json to_json(const ExportReport& report);

// Without options the destination's extension picks the flat format. Options and extension are checked
// before anything is rendered.
std::expected<ExportReport, CmdError> export_impl(AppState& state, std::uint64_t doc_id,
                                                  std::span<const lv_annotate::model::Annotation> annotations,
                                                  const std::string& destination,
                                                  const std::optional<lv_annotate::model::Rect>& crop,
                                                  const std::optional<ExportOptions>& options,
                                                  const std::optional<Padding>& pad);

}  // namespace lv_app_lib::documents
