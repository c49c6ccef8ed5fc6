/*
 * Checks which installed face the font database picks for a list of family names. What is right
 * depends on the machine, so the expected answers are worked out at run time by asking fontconfig
 * directly. One helper tells whether a family is installed, the other what fontconfig would
 * substitute for it, and the tests compare the database with the one or the other.
 */
#include "lv_engine/svg_fontdb.hpp"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>

namespace lv_engine::svg {
namespace {

// The caller owns the pattern and must destroy it.
FcPattern* family_pattern(const std::string& family) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  return pattern;
}

// What fontconfig alone, with the system's configuration, draws `family` with.
std::string system_choice(const std::string& family) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  FcPattern* pattern = family_pattern(family);
  // Both substitutions have to run before the match, which expects a completed pattern.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcChar8* name = nullptr;
  std::string found;
  if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
    found = reinterpret_cast<const char*>(name);
  // The name points into the match, so it was copied into a string before this.
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return found;
}

bool installed(const std::string& family) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  FcPattern* pattern = family_pattern(family);
  FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, nullptr);
  // Listing returns only fonts that have the family, whereas matching would offer a nearest
  // substitute for a missing one.
  FcFontSet* fonts = FcFontList(config, pattern, fields);
  const bool found = fonts->nfont > 0;
  FcFontSetDestroy(fonts);
  FcObjectSetDestroy(fields);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return found;
}

TEST(SvgFontDb, SharedDatabaseMapsTheGenericFamilies) {
  const GenericFamily expected[] = {
      {"serif", "Times New Roman"}, {"sans-serif", "Arial"},      {"cursive", "Comic Sans MS"},
      {"fantasy", "Papyrus"},       {"monospace", "Courier New"},
  };
  for (const GenericFamily& m : expected) {
    const std::string family(m.family), generic(m.generic);
    SCOPED_TRACE(generic);
    EXPECT_EQ(fontdb().resolve(generic), installed(family) ? family : system_choice(generic));
  }
  EXPECT_EQ(&fontdb(), &fontdb());
}

// A mapping onto a face installed here (DejaVu, which the program needs anyway) shows the installed
// branch; a missing face leaves fontconfig's choice.
TEST(SvgFontDb, MappedFaceWinsWhenInstalledOnly) {
  const std::string installed_face = "DejaVu Serif";
  ASSERT_TRUE(installed(installed_face));
  // If fontconfig chose this face by itself, the test could not tell the mapping from the
  // fallback.
  ASSERT_NE(system_choice("sans-serif"), installed_face);
  const GenericFamily mapping[] = {{"sans-serif", "DejaVu Serif"}, {"fantasy", "No Such Face Anywhere"}};
  const FontDb db(mapping);
  EXPECT_EQ(db.resolve("sans-serif"), installed_face);
  EXPECT_EQ(db.resolve("fantasy"), system_choice("fantasy"));
  // A family the drawing names first keeps its place ahead of the mapped one.
  EXPECT_EQ(db.resolve("DejaVu Sans Mono, sans-serif"), "DejaVu Sans Mono");
  EXPECT_EQ(db.resolve("Not Installed Either, sans-serif"), installed_face);
}

}  // namespace
}  // namespace lv_engine::svg
