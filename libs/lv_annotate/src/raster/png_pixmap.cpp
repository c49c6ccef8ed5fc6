// Read through the image engine's PNG codec, which gives straight RGBA as stored; premultiplied here.
#include "png_pixmap.hpp"

#include "lv_engine/png_read.hpp"

namespace lv_annotate::raster {

std::expected<Pixmap, PngFailure> decode_png(std::span<const std::uint8_t> bytes,
                                             const PngSizeCheck& size_allowed) {
  auto reader = lv_engine::PngReader::open(bytes);
  if (!reader) return std::unexpected(PngFailure{PngFailure::Kind::unreadable, reader.error().text()});
  // Asked before read_pixels, so a picture of a refused size never has its pixels read.
  if (!size_allowed(reader->width(), reader->height())) {
    return std::unexpected(PngFailure{PngFailure::Kind::size_refused, {}});
  }
  auto straight = reader->read_pixels();
  if (!straight) return std::unexpected(PngFailure{PngFailure::Kind::unreadable, straight.error().text()});
  // Takes over the decoded buffer, which the loop then premultiplies in place.
  Pixmap pixmap{straight->width, straight->height, std::move(straight->rgba)};
  for (std::size_t i = 0; i < pixmap.data.size(); i += 4) {
    const std::uint8_t a = pixmap.data[i + 3];
    // Multiplying by 255 would leave the colours as they are. Otherwise a colour of 200 at alpha
    // 128 becomes 100, and alpha 0 clears the colours to 0; the alpha byte itself stays.
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) pixmap.data[i + c] = premultiply(pixmap.data[i + c], a);
  }
  return pixmap;
}

}  // namespace lv_annotate::raster
