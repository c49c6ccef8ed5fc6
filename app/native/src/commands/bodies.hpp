#pragma once
// The command bodies that have landed, by the family that owns them. The table names each one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/command.hpp"
#include "documents/export_options.hpp"
#include "documents/padding.hpp"
#include "lv_annotate/annotation.hpp"
#include "lv_app_lib/app_state.hpp"

namespace lv_app_lib::commands {

// --- Image engine (engine.cpp) ---

Outcome open_image(Context& ctx, std::shared_ptr<AppState> state, std::string path);
Outcome close_image(Context& ctx, std::shared_ptr<AppState> state, std::uint64_t doc_id);
Outcome engine_stats(Context& ctx, std::shared_ptr<AppState> state);
Outcome preload_images(Context& ctx, std::shared_ptr<AppState> state, std::vector<std::string> paths);

// --- Annotation model (annotate.cpp) ---

// One picture the front end draws for an emoji glyph: {"glyph": text, "png": [bytes]} or [glyph, png].
struct NativeEmoji {
  std::string glyph;
  std::vector<std::uint8_t> png;
};
lv_base::json::Status read_json(const Json& v, NativeEmoji& out, const lv_base::json::ReadContext& ctx);
Outcome register_native_emoji(Context& ctx, std::vector<NativeEmoji> items);

// --- Layered documents and flattened export (documents.cpp) ---

Outcome save_document(Context& ctx, std::shared_ptr<AppState> state, std::uint64_t doc_id,
                      std::optional<std::string> source_path, AnyJson annotations,
                      std::optional<lv_annotate::model::Rect> crop, std::string out_path);
Outcome fork_document(Context& ctx, std::shared_ptr<AppState> state, std::uint64_t doc_id,
                      std::optional<std::string> source_path, AnyJson annotations,
                      std::optional<lv_annotate::model::Rect> crop, std::string name);
Outcome open_document(Context& ctx, std::string path);
Outcome new_blank_document(Context& ctx, std::shared_ptr<AppState> state, std::uint32_t width,
                           std::uint32_t height, std::string background);
Outcome export_flattened(Context& ctx, std::shared_ptr<AppState> state, std::uint64_t doc_id,
                         std::vector<lv_annotate::model::Annotation> annotations, std::string out_path,
                         std::optional<lv_annotate::model::Rect> crop,
                         std::optional<documents::ExportOptions> options,
                         std::optional<documents::Padding> pad);

// --- Screen capture (capture.cpp) ---

Outcome capture_capabilities(Context& ctx);
Outcome request_capture_permission(Context& ctx);

// --- Image editing (edit.cpp) ---

Outcome edit_capabilities(Context& ctx, std::shared_ptr<AppState> state);
Outcome cancel_edit(Context& ctx, std::shared_ptr<AppState> state);

}  // namespace lv_app_lib::commands
