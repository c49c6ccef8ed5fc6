/*
 * Chooses by the path's route how to learn a picture's size without decoding it: an installed
 * reader, a fixed bound or the file's header. An unknown size comes back as none, never as zero.
 */
#include "encode/size_probe.hpp"

#include <atomic>

#include "file_start.hpp"
#include "lv_engine/decode_routes.hpp"
#include "lv_engine/svg.hpp"
#include "picture_route.hpp"

namespace lv_engine {
namespace {

// Null until a reader is installed; layered documents have no known size until then.
std::atomic<PictureSizeReader> layered_document_size_reader{nullptr};

}  // namespace

void set_layered_document_size_reader(PictureSizeReader reader) {
  layered_document_size_reader.store(reader);
}

namespace encode {

std::optional<Size> probe_size(const lv_base::RegularFile& file, const std::filesystem::path& path) {
  switch (route_of(path)) {
    case PictureRoute::layered_document: {
      // Loaded once, so the pointer tested is the one called even if another thread replaces it.
      const PictureSizeReader reader = layered_document_size_reader.load();
      if (reader == nullptr) return std::nullopt;
      const auto size = reader(file.reopen_path());
      if (!size) return std::nullopt;
      return Size{size->first, size->second};
    }
    case PictureRoute::svg: return Size{svg::kMaxLongSide, svg::kMaxLongSide};
    case PictureRoute::video: return std::nullopt;
    case PictureRoute::raster: break;
  }
  // Only the header is read; the limit matters to GIF frames, which the header does not reach.
  auto start = read_file_start(file, path, DecodeSettings{}.max_pixels);
  if (!start) return std::nullopt;
  return start->size;
}

}  // namespace encode
}  // namespace lv_engine
