#pragma once
// The installed DejaVu Sans files (package fonts-dejavu-core), which the font tests load under
// whatever family names a case needs.

#include <string>

#include "lv_annotate/face.hpp"
#include "lv_annotate/font_set.hpp"

namespace lv_annotate::text::testing {

struct DejaVuFiles {
  std::string regular;
  std::string bold;
};

// Found through the system's font listing; empty paths when the package is missing.
const DejaVuFiles& dejavu_files();

// The regular face, loaded once for the tests that measure and outline text.
const Face& dejavu_regular();

// A font set of the bold face alone, as the renderer draws with it, for the tests that draw text.
const FontSet& dejavu_bold_fonts();

}  // namespace lv_annotate::text::testing
