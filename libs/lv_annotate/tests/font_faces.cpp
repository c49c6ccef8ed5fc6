/*
 * Finds the two DejaVu Sans files once per process through the installed-font listing and hands
 * out the regular face and a bold font set as shared statics.
 */
#include "font_faces.hpp"

#include <stdexcept>

#include "lv_annotate/font_set.hpp"

namespace lv_annotate::text {

namespace testing {

const DejaVuFiles& dejavu_files() {
  static const DejaVuFiles files = [] {
    DejaVuFiles found;
    for (const FaceRecord& face : installed_faces()) {
      if (face.families != std::vector<std::string>{"DejaVu Sans"} || face.stretch != 5 ||
          face.style != FaceStyle::normal) {
        continue;
      }
      if (face.weight == 400) found.regular = face.path;
      if (face.weight == 700) found.bold = face.path;
    }
    return found;
  }();
  return files;
}

const Face& dejavu_regular() {
  // A failed load stays cached as null, so each later call throws again without retrying.
  static const std::shared_ptr<const Face> face =
      load_face({{"DejaVu Sans"}, 400, 5, FaceStyle::normal, dejavu_files().regular, 0});
  if (!face) throw std::runtime_error("DejaVu Sans is not installed (fonts-dejavu-core)");
  return *face;
}

const FontSet& dejavu_bold_fonts() {
  // A throw inside this initializer leaves the static unbuilt, so the next call tries the load
  // again.
  static const FontSet fonts = [] {
    FaceRecord record;
    record.path = dejavu_files().bold;
    const auto bold = load_face(record);
    if (!bold) throw std::runtime_error("DejaVu Sans Bold is not installed (fonts-dejavu-core)");
    return FontSet{bold, bold};
  }();
  return fonts;
}

}  // namespace testing

}  // namespace lv_annotate::text
