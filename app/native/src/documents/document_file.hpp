#pragma once
// The program's own document file: an OpenRaster archive that any reader shows (the flattened layers),
// plus the JSON entry "lorvane/document.json" with the editable annotations and the crop, and the
// untouched source picture or media file under "lorvane/source.{ext}". Reopening gives the front end
// the source and the annotations back; the layers are only for other programs.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "lv_annotate/geometry.hpp"
#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/cmd_error.hpp"
#include "lv_base/json_read.hpp"

namespace lv_app_lib::documents {

struct SaveRequest {
  std::uint64_t doc_id = 0;
  std::optional<std::string> source_path;  // an animation or video; else the open picture as PNG
  lv_base::json::Json annotations;         // kept as sent, unknown keys included
  std::optional<lv_annotate::model::Rect> crop;
};

// The most that opening reads of the JSON entry and of the source entry. Saving refuses to write more,
// so that every document it writes opens again.
struct EntryCaps {
  // Picture annotations carry their PNG as text, so the bytes need a generous bound.
  std::uint64_t json = 268'435'456;
  std::uint64_t source = 4'294'967'296;
  // Values and keys of the JSON entry, each of which takes about a hundred bytes in a parsed tree
  // beyond the text's own: room for some 200,000 pen points, or tens of thousands of shapes.
  std::uint64_t json_values = 1'048'576;
};

std::expected<void, CmdError> save_document_impl(AppState& state, const SaveRequest& request,
                                                 const std::string& out_path, const EntryCaps& caps = {});

// A copy of the current state in a fresh scratch folder, named after `name`; answers its path.
std::expected<std::string, CmdError> fork_document_impl(AppState& state, const SaveRequest& request,
                                                        std::string_view name);

struct OpenedDocument {
  std::string source_path;          // a fresh copy of the stored source
  lv_base::json::Json annotations;  // as stored; an empty array when missing or not an array
  lv_base::json::Json crop;         // as stored; null when missing
};

// {"sourcePath", "annotations", "crop"}.
lv_base::json::Json to_json(const OpenedDocument& opened);

std::expected<OpenedDocument, CmdError> open_document_impl(const std::string& path,
                                                           const EntryCaps& caps = {});

}  // namespace lv_app_lib::documents
