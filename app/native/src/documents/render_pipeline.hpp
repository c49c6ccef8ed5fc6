#pragma once
// An open picture flattened with its annotations: the one road from a document to a flat picture, for
// exports, copies, size estimates, drag-out and the feedback picture. Runs on the calling thread (a
// worker of the blocking pool) and works on a private copy of the picture.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "documents/padding.hpp"
#include "lv_annotate/annotation.hpp"
#include "lv_annotate/render.hpp"
#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/cmd_error.hpp"
#include "lv_engine/encode.hpp"
#include "lv_engine/raster.hpp"

namespace lv_app_lib::documents {

struct Rendered {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::string> warnings;  // the renderer's, in its order
  double render_ms = 0;               // font preparation and drawing only
};

// The picture taken whole from the store, grown by `pad`, the annotations drawn, the solid redactions
// checked (before the crop, so one cut away still fails), then cut to `crop`.
std::expected<Rendered, CmdError> render_pipeline(AppState& state, std::uint64_t doc_id,
                                                  std::span<const lv_annotate::model::Annotation> annotations,
                                                  const std::optional<lv_annotate::model::Rect>& crop,
                                                  const std::optional<Padding>& pad);

struct RenderedPng {
  std::uint64_t bytes = 0;  // handed to the sink
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::string> warnings;  // the renderer's, in its order
  double render_ms = 0;               // font preparation and drawing up to the last marks' laying down
  double encode_ms = 0;               // the last marks laid down beside the compression
};

// The same picture as render_pipeline's, uncut, encoded as an RGBA PNG handed to `sink` as it is made:
// the last of the drawing runs band by band beside the compression. The redactions are checked before
// anything is compressed or handed over.
std::expected<RenderedPng, CmdError> render_png(AppState& state, std::uint64_t doc_id,
                                                std::span<const lv_annotate::model::Annotation> annotations,
                                                const std::optional<Padding>& pad,
                                                const lv_engine::encode::ByteSink& sink);

// Draws the annotations onto the canvas with the state's font set; a renderer failure is "invalid".
std::expected<lv_annotate::raster::RenderReport, CmdError> burn_in(
    AppState& state, lv_engine::Raster& canvas, std::span<const lv_annotate::model::Annotation> annotations);

// "redaction_failed" when a solid redaction may not hide what it covers: nothing may be delivered then.
std::expected<void, CmdError> require_verified(const lv_annotate::raster::RenderReport& report);

}  // namespace lv_app_lib::documents
