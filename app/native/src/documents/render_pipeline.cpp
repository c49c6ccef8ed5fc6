/*
 * Flattens a stored picture with its annotations along two routes that begin alike: padded_picture
 * supplies a padded canvas and the renderer draws into it in place. render_pipeline lets the
 * drawing finish, checks the report, crops if asked and moves the raw pixels out. render_png
 * instead gives the renderer a callback, which checks the report and then compresses rows while
 * the last drawing is completed. Both start their timers once the canvas is ready, so fetching and
 * padding are not counted.
 */
#include "documents/render_pipeline.hpp"

#include <chrono>

#include "documents/crop.hpp"
#include "lv_engine/encode.hpp"
#include "lv_engine/error.hpp"

namespace lv_app_lib::documents {

// Draws directly into canvas.rgba, so on success the caller's canvas is the flattened picture.
// render_png calls the renderer itself because it has to pass an encoding callback as well.
std::expected<lv_annotate::raster::RenderReport, CmdError> burn_in(
    AppState& state, lv_engine::Raster& canvas, std::span<const lv_annotate::model::Annotation> annotations) {
  auto report = lv_annotate::raster::render_in_place(canvas.width, canvas.height, canvas.rgba, annotations,
                                                     state.font_set());
  if (!report) return std::unexpected(CmdError::invalid(report.error().message()));
  return std::move(*report);
}

std::expected<void, CmdError> require_verified(const lv_annotate::raster::RenderReport& report) {
  if (report.redactions_verified) return {};
  return std::unexpected(
      CmdError{ErrorCode::redaction_failed, "a redaction could not be verified; nothing was written"});
}

namespace {

// The steady clock never runs backwards, so a change of the system time cannot distort the figure.
// Fractions are kept: 1500 microseconds give 1.5.
double elapsed_ms(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The picture taken whole from the store, grown by `pad`: a private copy to draw on.
std::expected<lv_engine::Raster, CmdError> padded_picture(AppState& state, std::uint64_t doc_id,
                                                          const std::optional<Padding>& pad) {
  auto picture = state.store.full_image(doc_id);
  if (!picture) return std::unexpected(CmdError::from(std::move(picture.error())));
  return pad_raster(std::move(*picture), pad, state.max_pixels);
}

}  // namespace

std::expected<RenderedPng, CmdError> render_png(AppState& state, std::uint64_t doc_id,
                                                std::span<const lv_annotate::model::Annotation> annotations,
                                                const std::optional<Padding>& pad,
                                                const lv_engine::encode::ByteSink& sink) {
  auto canvas = padded_picture(state, doc_id, pad);
  if (!canvas) return std::unexpected(std::move(canvas.error()));

  const auto started = std::chrono::steady_clock::now();
  RenderedPng out;
  out.width = canvas->width;
  out.height = canvas->height;
  // Starts out as success. The callback returns nothing, so its failures leave through this
  // variable and are looked at after the renderer returns.
  std::expected<void, CmdError> outcome;
  const auto encode = [&](const lv_annotate::raster::RenderReport& report, std::span<const std::uint8_t> rgba,
                          const lv_annotate::raster::FinishRows& finish) {
    // Drawing time ends on entry to the callback; the rows that `finish` still has to complete
    // count as encoding time.
    out.render_ms = elapsed_ms(started);
    const auto encoding = std::chrono::steady_clock::now();
    // Must come before the encoder call: once the sink has received bytes they cannot be taken
    // back from here.
    if (outcome = require_verified(report); !outcome) return;
    // The pixels are not final yet, so `finish` goes along with them for the encoder to complete
    // rows as it proceeds.
    auto bytes = lv_engine::encode::encode_png_as_rows_finish(out.width, out.height, rgba, finish, sink);
    if (!bytes) {
      outcome = std::unexpected(CmdError::from(std::move(bytes.error())));
      return;
    }
    out.bytes = *bytes;
    out.encode_ms = elapsed_ms(encoding);
  };
  auto report = lv_annotate::raster::render_in_place(canvas->width, canvas->height, canvas->rgba, annotations,
                                                     state.font_set(), encode);
  if (!report) return std::unexpected(CmdError::invalid(report.error().message()));
  // A renderer error is reported first; this one covers a renderer that succeeded while the check
  // or the encoder inside the callback failed.
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  out.warnings = std::move(report->warnings);
  return out;
}

std::expected<Rendered, CmdError> render_pipeline(AppState& state, std::uint64_t doc_id,
                                                  std::span<const lv_annotate::model::Annotation> annotations,
                                                  const std::optional<lv_annotate::model::Rect>& crop,
                                                  const std::optional<Padding>& pad) {
  auto canvas = padded_picture(state, doc_id, pad);
  if (!canvas) return std::unexpected(std::move(canvas.error()));

  const auto started = std::chrono::steady_clock::now();
  auto report = burn_in(state, *canvas, annotations);
  if (!report) return std::unexpected(std::move(report.error()));
  // Taken before the check and the crop, so neither adds to the drawing time.
  const std::chrono::duration<double, std::milli> render_time = std::chrono::steady_clock::now() - started;

  if (auto verified = require_verified(*report); !verified) {
    return std::unexpected(std::move(verified.error()));
  }
  if (crop) {
    // The crop consumes the canvas, so the result has to replace it before the return below reads
    // pixels, width and height; all three then describe the cut picture.
    auto cut = crop_raster(std::move(*canvas), *crop);
    if (!cut) return std::unexpected(std::move(cut.error()));
    canvas = std::move(cut);
  }
  return Rendered{.pixels = std::move(canvas->rgba),
                  .width = canvas->width,
                  .height = canvas->height,
                  .warnings = std::move(report->warnings),
                  .render_ms = render_time.count()};
}

}  // namespace lv_app_lib::documents
