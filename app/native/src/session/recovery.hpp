#pragma once
// Crash-recovery sessions: each document window saves its unsaved pictures, with their annotations
// and crop, into a session of its own; after a crash the next run lists the sessions left behind and
// restores or discards them.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lv_app_lib/cmd_error.hpp"
#include "lv_base/json_read.hpp"
#include "lv_db/manifest.hpp"
#include "lv_engine/raster.hpp"
#include "session/inner.hpp"

namespace lv_app_lib::session {

// One picture of a save request: an object of these keys or an array of exactly these eight values.
struct RecoveryItem {
  std::string key;
  std::optional<std::string> source_path;
  std::string file_name;
  lv_base::json::Json annotations;
  lv_base::json::Json crop;
  std::optional<std::uint64_t> image_doc_id;
  std::optional<std::uint64_t> source_modified_ms;
  std::optional<std::uint64_t> source_size;
};
lv_base::json::Status read_json(const lv_base::json::Json& v, RecoveryItem& out,
                                const lv_base::json::ReadContext& ctx);

// "{pid}-{label}-{now}", the label with every character but ASCII letters, digits and "-" as "_".
std::string make_session_id(std::string_view window_label, std::uint64_t now_ms);

// The full-resolution pixels of an open picture.
using PictureSource = std::function<std::expected<lv_engine::Raster, CmdError>(std::uint64_t doc_id)>;

// Writes the pictures not stored yet, the manifest and the row; a picture that cannot be had is
// logged and its item left out, and a save left with no item deletes the session.
std::expected<void, CmdError> save_session(Inner& inner, const std::string& id, std::vector<RecoveryItem> items,
                                           const PictureSource& pictures);

// Whether the item's source file is gone, and whether it differs from what was recorded.
struct SourceState {
  bool missing = false;
  bool changed = false;
};
SourceState source_state(const lv_db::recovery::ManifestItem& item);

// {"key","sourcePath","fileName","annotationCount","edited","sourceMissing","sourceChanged"}.
lv_base::json::Json item_info(const lv_db::recovery::ManifestItem& item);

// The orphaned sessions of ended processes, as the start screen lists them.
lv_base::json::Json orphaned_sessions(const lv_db::recovery::RecoveryStore& store);

// A manifest item with the stored picture that goes with it, if any.
struct LoadedItem {
  lv_db::recovery::ManifestItem item;
  std::optional<lv_engine::Raster> picture;
};
// Items whose picture is beyond `pixel_limit`, or cannot be read, are logged and left out.
std::expected<std::vector<LoadedItem>, CmdError> load_session(const lv_db::recovery::RecoveryStore& store,
                                                              const std::string& id, std::uint64_t pixel_limit);

}  // namespace lv_app_lib::session
