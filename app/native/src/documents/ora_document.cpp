#include "documents/ora_document.hpp"

#include <chrono>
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
  if (pixels.rgba.size() < pixels.pixel_count() * 4) {
    return std::unexpected(CmdError{ErrorCode::io, "image buffer has inconsistent size"});
  }
  return lv_ora::Layer{.name = std::move(name), .pixels = std::move(pixels)};
}

}  // namespace

std::expected<LayeredDocument, CmdError> ora_document(AppState& state, std::uint64_t doc_id,
                                                      std::span<const Annotation> annotations,
                                                      const std::optional<lv_annotate::model::Rect>& crop,
                                                      const std::optional<Padding>& pad) {
  std::vector<Annotation> redactions, others;
  for (const Annotation& a : annotations) (is_redaction(a) ? redactions : others).push_back(a);

  auto picture = state.store.full_image(doc_id);
  if (!picture) return std::unexpected(CmdError::from(std::move(picture.error())));
  auto background = pad_raster(std::move(*picture), pad, state.max_pixels);
  if (!background) return std::unexpected(std::move(background.error()));

  const auto started = std::chrono::steady_clock::now();
  LayeredDocument result;
  if (!redactions.empty()) {
    auto report = burn_in(state, *background, redactions);
    if (!report) return std::unexpected(std::move(report.error()));
    if (auto verified = require_verified(*report); !verified) {
      return std::unexpected(std::move(verified.error()));
    }
    append(result.warnings, std::move(report->warnings));
  }
  std::optional<lv_engine::Raster> overlay;
  if (!others.empty()) {
    overlay = lv_engine::Raster{background->width, background->height,
                                lv_base::reserved_buffer(background->rgba.size())};
    overlay->rgba.resize(background->rgba.size(), 0);
    auto report = burn_in(state, *overlay, others);
    if (!report) return std::unexpected(std::move(report.error()));
    append(result.warnings, std::move(report->warnings));
  }
  result.render_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();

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

  result.background_is_picture = redactions.empty() && !crop && (!pad || *pad == Padding{});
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
