/*
 * Plugs the OpenRaster and video components into the engine as reader callbacks and translates
 * archive errors into the engine's own. `install_picture_readers` must run before the first such
 * picture is opened.
 */
#include "startup/picture_readers.hpp"

#include <variant>

#include "lv_engine/decode_routes.hpp"
#include "lv_media/video.hpp"
#include "lv_ora/reader.hpp"

namespace lv_app_lib {
namespace {

std::expected<lv_engine::Raster, lv_engine::EngineError> read_layered_document(
    const std::filesystem::path& path, const lv_engine::DecodeSettings& settings) {
  // The archive's limits are derived from the pixel limit of this decode, so the reader works
  // under the caller's bound.
  auto merged = lv_ora::read_merged(path, lv_ora::Limits::for_pixel_limit(settings.max_pixels));
  if (!merged) return std::unexpected(engine_error(merged.error()));
  return std::move(*merged);
}

// A movie shows as its poster frame; the engine checks the frame against the pixel limit.
std::expected<lv_engine::Raster, lv_engine::EngineError> read_video_poster(const std::filesystem::path& path,
                                                                           const lv_engine::DecodeSettings&) {
  return lv_media::video_poster(path);
}

}  // namespace

lv_engine::EngineError engine_error(const lv_ora::OraError& error) {
  // Only the I/O alternative keeps its underlying error, so a missing file remains distinguishable
  // from a damaged archive, which becomes a text with the "ora: " prefix.
  if (const auto* io = std::get_if<lv_ora::OraError::Io>(&error.value()))
    return lv_engine::EngineError::io(io->error);
  return lv_engine::EngineError::decode("ora: " + error.text());
}

void install_picture_readers() {
  lv_engine::set_layered_document_reader(read_layered_document);
  lv_engine::set_layered_document_size_reader(lv_ora::canvas_size);
  lv_engine::set_video_poster_reader(read_video_poster);
}

}  // namespace lv_app_lib
