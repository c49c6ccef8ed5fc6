/*
 * Predicts an export's size in bytes by one of three routes chosen in estimate_impl. BMP is
 * computed from the dimensions alone, OpenRaster is written as a reduced archive and measured on
 * disk, and the remaining formats encode a cached sample. The last two scale their result up by
 * the ratio of full to sampled pixels.
 */
#include "documents/export_estimate.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>

#include "documents/crop.hpp"
#include "documents/ora_document.hpp"
#include "documents/ora_error.hpp"
#include "lv_engine/encode.hpp"
#include "lv_engine/error.hpp"
#include "lv_engine/shrink.hpp"
#include "lv_engine/store.hpp"
#include "lv_ora/writer.hpp"
#include "scratch_folders.hpp"

namespace lv_app_lib::documents {
namespace {

namespace fs = std::filesystem;
using Encoding = lv_engine::encode::ExportKind;

// How an encoded size grows with the pixel count: compressors that find more redundancy in larger
// pictures grow less than linearly.
double growth_exponent(Encoding kind) {
  // With 0.9, four times the pixels count as about 3.48 times the bytes; with 1.0, as exactly four
  // times.
  switch (kind) {
    case Encoding::Png:
    case Encoding::PngPalette:
    case Encoding::WebpLossless: return 0.9;
    default: return 1.0;
  }
}

std::optional<CanvasSize> open_size(AppState& state, std::uint64_t doc_id) {
  auto image = state.store.get(doc_id);
  if (!image) return std::nullopt;
  const lv_engine::ImageSummary summary = image->summary(true);
  return CanvasSize{summary.width, summary.height};
}

std::expected<std::uint64_t, CmdError> bmp_estimate(AppState& state, std::uint64_t doc_id,
                                                    const std::optional<lv_annotate::model::Rect>& crop,
                                                    const std::optional<Padding>& pad) {
  const auto size = open_size(state, doc_id);
  if (!size) return std::unexpected(CmdError{ErrorCode::not_found, "image is not open"});
  // Padding grows the canvas first and the crop is then cut from the grown canvas, so the crop is
  // checked against the padded size.
  auto canvas = grown_size(size->width, size->height, pad, state.max_pixels);
  if (!canvas) return std::unexpected(std::move(canvas.error()));
  if (!crop) return bmp_bytes(canvas->width, canvas->height);
  const auto box = snap_crop(*crop, canvas->width, canvas->height);
  if (!box) return std::unexpected(CmdError::invalid("crop is empty or outside the image"));
  return bmp_bytes(box->width, box->height);
}

std::expected<std::uint64_t, CmdError> ora_estimate(
    AppState& state, std::uint64_t doc_id, std::span<const lv_annotate::model::Annotation> annotations,
    const std::optional<lv_annotate::model::Rect>& crop, const std::optional<Padding>& pad) {
  auto layered = ora_document(state, doc_id, annotations, crop, pad);
  if (!layered) return std::unexpected(std::move(layered.error()));
  lv_ora::Document& document = layered->document;
  // Taken before the document's size is overwritten below, since scale_up needs the original pixel
  // count.
  const std::uint64_t full = std::uint64_t{document.width} * document.height;
  const CanvasSize sample = sample_size(document.width, document.height);
  if (sample != CanvasSize{document.width, document.height}) {
    // One ratio, taken from the width, serves both axes and both sizes and offsets, so layers keep
    // their places relative to each other. For 4000 × 3000 the sample is 1155 wide and the ratio
    // 0.28875: a layer 200 wide at x = 100 becomes 58 wide at x = 29.
    const double ratio = static_cast<double>(sample.width) / document.width;
    // At least 1, so that a tiny layer does not shrink to an empty raster. Offsets are rounded
    // without this minimum because they may be zero or negative.
    const auto scaled = [ratio](double length) { return std::max(1.0, std::round(length * ratio)); };
    for (lv_ora::Layer& layer : document.layers) {
      layer.pixels = lv_engine::encode::resize_with_alpha(
          std::move(layer.pixels), static_cast<std::uint32_t>(scaled(layer.pixels.width)),
          static_cast<std::uint32_t>(scaled(layer.pixels.height)));
      layer.x = static_cast<std::int32_t>(std::round(layer.x * ratio));
      layer.y = static_cast<std::int32_t>(std::round(layer.y * ratio));
    }
    document.width = sample.width;
    document.height = sample.height;
  }
  // A scratch folder of its own: the drag folder is what the shell lets the page drag out.
  static std::atomic<std::uint64_t> sequence{0};
  auto folder = fresh_scratch_folder("Lorvane-estimates", sequence);
  if (!folder) return std::unexpected(std::move(folder.error()));
  const fs::path archive = *folder / "estimate.ora";
  auto written = lv_ora::write(archive, document);
  std::error_code size_error;
  // The size has to be read before the folder is removed. Both errors are looked at only after the
  // removal, so a failed write also gets its folder cleaned up, and it is reported ahead of the
  // missing size it may cause.
  const std::uintmax_t bytes = fs::file_size(archive, size_error);
  std::error_code ignored;
  fs::remove_all(*folder, ignored);
  if (!written) return std::unexpected(ora_error(std::move(written.error())));
  if (size_error) return std::unexpected(CmdError::from(lv_base::IoError::from(size_error)));
  return scale_up(bytes, full, std::uint64_t{document.width} * document.height, 0.9);
}

}  // namespace

std::uint64_t bmp_bytes(std::uint64_t width, std::uint64_t height) {
  // The integer division rounds a row up to a multiple of 4: a width of 5 takes 15 bytes, stored
  // as 16, so 5 × 2 pixels need 54 + 32 = 86 bytes.
  return 54 + height * ((3 * width + 3) / 4 * 4);
}

std::expected<std::uint64_t, CmdError> estimate_impl(
    AppState& state, SampleCache& cache, std::uint64_t doc_id,
    std::span<const lv_annotate::model::Annotation> annotations,
    const std::optional<lv_annotate::model::Rect>& crop, const ExportOptions& options,
    const std::optional<Padding>& pad) {
  // Must come before flat_format, which refuses OpenRaster. The quality is therefore not checked
  // on this route.
  if (options.format == ExportKind::ora)
    return ora_estimate(state, doc_id, annotations, crop, pad);
  auto format = flat_format(options);
  if (!format) return std::unexpected(std::move(format.error()));
  // Comes after flat_format, so an out-of-range quality is an error even for BMP, which makes no
  // use of it here.
  if (format->kind == Encoding::Bmp) return bmp_estimate(state, doc_id, crop, pad);

  // Format and quality are not part of the key: moving from JPEG 90 to JPEG 80 encodes the same
  // sample again without another render.
  const std::uint64_t key = sample_key(doc_id, annotations, crop, pad, open_size(state, doc_id));
  // The lambda borrows the arguments by reference, which is fine because the cache calls it, if at
  // all, before sample returns and does not store it.
  auto reduced = cache.sample(key, [&] { return render_pipeline(state, doc_id, annotations, crop, pad); });
  if (!reduced) return std::unexpected(std::move(reduced.error()));
  const lv_engine::Raster& sample = (*reduced)->sample;
  auto encoded = lv_engine::encode::encode_sample(sample, *format, (*reduced)->full_pixels);
  if (!encoded) return std::unexpected(CmdError::from(std::move(encoded.error())));
  return scale_up(encoded->size(), (*reduced)->full_pixels, sample.pixel_count(),
                  growth_exponent(format->kind));
}

}  // namespace lv_app_lib::documents
