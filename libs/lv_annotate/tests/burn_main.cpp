// Burns a list of annotations into a PNG picture with the renderer that makes exports, and writes the
// result as a PNG: the reference the page's annotation layer is compared with.
//
//   lv_annotate_burn PICTURE.png ANNOTATIONS.json OUT.png

#include <png.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lv_annotate/annotation.hpp"
#include "lv_annotate/render.hpp"
#include "lv_base/json_read.hpp"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "lv_annotate_burn: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: lv_annotate_burn PICTURE.png ANNOTATIONS.json OUT.png\n", stderr);
    return 2;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, argv[1])) return fail(std::string(argv[1]) + ": " + image.message);
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return fail(image.message);

  std::ifstream in(argv[2], std::ios::binary);
  if (!in) return fail(std::string(argv[2]) + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  const auto json = lv_base::json::parse_strict(text.str());
  if (!json) return fail(json.error().message);
  const auto annotations = lv_annotate::model::read_annotations(*json);
  if (!annotations) return fail(annotations.error().message);

  const auto fonts = lv_annotate::text::FontSet::system();
  const auto report = lv_annotate::raster::render(image.width, image.height, rgba, *annotations, fonts);
  if (!report) return fail(report.error().message());
  for (const std::string& warning : report->warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());

  if (!png_image_write_to_file(&image, argv[3], 0, rgba.data(), 0, nullptr)) return fail(image.message);
  return 0;
}
