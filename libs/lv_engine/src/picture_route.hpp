#pragma once
// Which reader a picture file goes to. Layered documents, SVG and videos are told by their name;
// everything else goes to the raster codecs, which tell the kind by content. Decoding and the
// thumbnail's size probe route by this one rule, so that what is probed is what gets decoded.

#include <filesystem>
#include <string_view>

#include "file_extension.hpp"
#include "lv_engine/svg.hpp"

namespace lv_engine {

enum class PictureRoute { layered_document, svg, video, raster };

inline bool is_video_extension(std::string_view ext) { return ext == "mp4" || ext == "m4v" || ext == "mov"; }

inline PictureRoute route_of(const std::filesystem::path& path) {
  const std::string extension = lower_extension(path);
  if (extension == "ora") return PictureRoute::layered_document;
  if (svg::is_svg_path(path)) return PictureRoute::svg;
  if (is_video_extension(extension)) return PictureRoute::video;
  return PictureRoute::raster;
}

}  // namespace lv_engine
