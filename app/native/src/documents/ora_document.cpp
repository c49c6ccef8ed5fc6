/*
 * Builds the layered form of an annotated picture. The annotations are split into redactions,
 * burnt into the padded picture, and the rest, drawn on a transparent canvas of the same size.
 * When both kinds are present, the redactions run on a second thread while the calling thread
 * draws the others. The results are then collected, the redactions checked, both canvases cropped
 * alike and stored as layers, bottom first.
 */
#include "documents/ora_document.hpp"

#include <chrono>
#include <future>
#include <variant>

#include "documents/crop.hpp"
#include "documents/render_pipeline.hpp"
#include "lv_base/large_buffer.hpp"

namespace lv_app_lib::documents {
namespace {

using lv_annotate::model::Annotation;

bool is_redaction(const Annotation& a) { return std::holds_alternative<Annotation::Redaction>(a.kind); }

void append(std::vector<std::string>& to, std::vector<std::string>&& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

std::expected<lv_ora::Layer, CmdError> layer(std::string name, lv_engine::Raster pixels) {
  if (!pixels.holds_its_pixels()) return std::unexpected(CmdError::inconsistent_buffer());
  return lv_ora::Layer{.name = std::move(name), .pixels = std::move(pixels)};
}

}  // namespace

std::expected<LayeredDocument, CmdError> ora_document(AppState& state, std::uint64_t doc_id,
                                                      std::span<const Annotation> annotations,
                                                      const std::optional<lv_annotate::model::Rect>& crop,
                                                      const std::optional<Padding>& pad) {
  // Each group keeps the caller's order, so annotations that overlap within a layer are still
  // handed over in that order.
  std::vector<Annotation> redactions, others;
  for (const Annotation& a : annotations) (is_redaction(a) ? redactions : others).push_back(a);

  auto picture = state.store.full_image(doc_id);
  if (!picture) return std::unexpected(CmdError::from(std::move(picture.error())));
  auto background = pad_raster(std::move(*picture), pad, state.max_pixels);
  if (!background) return std::unexpected(std::move(background.error()));

  const std::uint32_t width = background->width, height = background->height;
  const std::size_t bytes = background->rgba.size();
  const auto started = std::chrono::steady_clock::now();
  // The redactions go into the background and everything else into a layer of its own: two canvases
  // that share nothing, drawn side by side. The background's buffer is the drawing's own until it is
  // done, so its size is taken before. The redactions' outcome still comes first.
  using Burnt = std::expected<lv_annotate::raster::RenderReport, CmdError>;
  // Declared after redactions and background, which the task uses by reference. The destructor of
  // a future from std::async waits for the task, so even an exception below cannot destroy them
  // while the thread is running.
  std::future<Burnt> redacting;
  if (!redactions.empty()) {
    redacting = std::async(std::launch::async, [&] { return burn_in(state, *background, redactions); });
  }
  std::optional<lv_engine::Raster> overlay;
  std::optional<Burnt> drawn;
  if (!others.empty()) {
    overlay = lv_engine::Raster{width, height, lv_base::zeroed_buffer(bytes)};
    drawn = burn_in(state, *overlay, others);
  }
  LayeredDocument result;
  // get waits for the thread; background must not be touched before it returns.
  if (redacting.valid()) {
    auto report = redacting.get();
    if (!report) return std::unexpected(std::move(report.error()));
    // A redaction that fails this check ends the call here, before its pixels can become a layer.
    if (auto verified = require_verified(*report); !verified) {
      return std::unexpected(std::move(verified.error()));
    }
    append(result.warnings, std::move(report->warnings));
  }
  if (drawn) {
    if (!*drawn) return std::unexpected(std::move(drawn->error()));
    append(result.warnings, std::move((*drawn)->warnings));
  }
  // Elapsed time and not a sum: renders of 80 ms and 50 ms that overlap fully count as about 80.
  result.render_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();

  // Cropping comes after drawing because annotations and crop share the coordinates of the padded
  // canvas. The same rectangle cuts both, which keeps the layers aligned.
  if (crop) {
    auto cut = crop_raster(std::move(*background), *crop);
    if (!cut) return std::unexpected(std::move(cut.error()));
    background = std::move(cut);
    if (overlay) {
      auto cut_overlay = crop_raster(std::move(*overlay), *crop);
      if (!cut_overlay) return std::unexpected(std::move(cut_overlay.error()));
      overlay = std::move(*cut_overlay);
    }
  }

  // Padding of four zeros counts as none, as pad_raster then returns the picture unchanged. Other
  // annotations do not matter here, since they touch only the overlay.
  result.background_is_picture = redactions.empty() && !crop && (!pad || *pad == Padding{});
  // The size is read before background is moved into its layer below.
  result.document.width = background->width;
  result.document.height = background->height;
  auto bottom = layer("Background", std::move(*background));
  if (!bottom) return std::unexpected(std::move(bottom.error()));
  result.document.layers.push_back(std::move(*bottom));
  if (overlay) {
    auto top = layer("Annotations", std::move(*overlay));
    if (!top) return std::unexpected(std::move(top.error()));
    result.document.layers.push_back(std::move(*top));
  }
  return result;
}

}  // namespace lv_app_lib::documents
