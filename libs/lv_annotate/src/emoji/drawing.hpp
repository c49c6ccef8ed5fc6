#pragma once
// A parsed SVG drawing, rendered with librsvg on cairo straight into a premultiplied pixel map. One
// drawing may be shared by any number of renders; they take turns on the parsed document, which
// librsvg does not promise to be safe to render from two threads at once.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "raster/path.hpp"
#include "raster/pixmap.hpp"

namespace lv_annotate::emoji {

class Drawing {
 public:
  ~Drawing();
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;

  // Parses with librsvg's default options and no base location, so nothing outside the text loads.
  // Null when the text does not parse.
  static std::shared_ptr<const Drawing> parse(std::string_view svg);

  // The drawing's own size: its width and height, else its view box.
  double width() const { return width_; }
  double height() const { return height_; }

  // Paints the drawing, cut to its frame (0, 0, width, height), into `target`, source-over, its
  // coordinates mapped by `placement`. Cairo refuses surfaces with a side above 32767 pixels, so the target
  // is painted in tiles of at most `tile_side` pixels.
  void render(raster::Pixmap& target, const raster::Transform& placement,
              std::uint32_t tile_side = kDefaultTileSide) const;

  static constexpr std::uint32_t kDefaultTileSide = 16384;

 private:
  struct Handle;
  Drawing(std::unique_ptr<Handle> handle, double width, double height);

  std::unique_ptr<Handle> handle_;
  double width_;
  double height_;
  mutable std::mutex rendering_;
};

}  // namespace lv_annotate::emoji
