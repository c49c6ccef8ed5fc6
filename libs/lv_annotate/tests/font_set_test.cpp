/*
 * Checks how a face is chosen from a list of face records and how a font file is loaded. Most
 * records are made up: they carry whatever family, weight, width and style a case needs, while
 * their path leads to one of the two real DejaVu files. Name matching and loading can so be tested
 * without the named families being installed. One test asks for the system's own set instead.
 */
#include "lv_annotate/font_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "font_faces.hpp"

namespace lv_annotate::text {

namespace {

using testing::dejavu_files;

// The weight in the record steers the choice, while the file behind it is the bold one from 600 up
// and the regular one below, so a record of weight 500 points at the regular file.
FaceRecord listed(std::string family, std::uint16_t weight, std::uint16_t stretch = 5,
                  FaceStyle style = FaceStyle::normal) {
  const std::string& path = weight >= 600 ? dejavu_files().bold : dejavu_files().regular;
  return FaceRecord{{std::move(family)}, weight, stretch, style, path, 0};
}

// Keeps the family and weight, so the record still matches a query and the failure comes when its
// file is opened.
FaceRecord unloadable(std::string family, std::uint16_t weight) {
  FaceRecord record = listed(std::move(family), weight);
  record.path = "/nonexistent/font.ttf";
  return record;
}

// The record must name at least one family, because front() on an empty list is undefined.
std::string describe(const std::shared_ptr<const Face>& face) {
  if (!face) return "none";
  return face->record().families.front() + " " + std::to_string(face->record().weight);
}

TEST(FontChoice, TheListedSystemFontsAreFound) {
  ASSERT_FALSE(dejavu_files().regular.empty()) << "DejaVu Sans is not installed (fonts-dejavu-core)";
  ASSERT_FALSE(dejavu_files().bold.empty());
}

TEST(FontChoice, PrefersABoldFaceOfAnyListedFamilyOverEveryRegularFace) {
  struct Case {
    std::string_view name;
    std::vector<FaceRecord> installed;
    std::string_view face;
    bool bold;
  };
  // A bold face that fails to load does not hand over to its own family's regular: with Arial 700
  // broken, Arial 400 loses to DejaVu Sans 700. Weight 500 can be chosen for Segoe UI, yet it
  // leaves the set's bold member null.
  const Case cases[] = {
      {"the first family counts as bold whatever its weight",
       {listed("DejaVu Sans", 700), listed("Arial Rounded MT Bold", 400)},
       "Arial Rounded MT Bold 400",
       true},
      {"a family's bold face over its regular one",
       {listed("Helvetica Neue", 400), listed("Helvetica Neue", 700), listed("Arial", 700)},
       "Helvetica Neue 700",
       true},
      {"a later family's bold over an earlier family's regular",
       {listed("Helvetica Neue", 400), listed("Arial", 700)},
       "Arial 700",
       true},
      {"only regular faces: the earliest family's",
       {listed("DejaVu Sans", 400), listed("Arial", 400)},
       "Arial 400",
       false},
      {"a bold query answered with weight 500 is not bold",
       {listed("Segoe UI", 500), listed("DejaVu Sans", 400)},
       "Segoe UI 500",
       false},
      {"a bold face that does not load is passed over",
       {unloadable("Arial", 700), listed("Arial", 400), listed("DejaVu Sans", 700)},
       "DejaVu Sans 700",
       true},
      {"a regular face that does not load leaves the fallback to a later family",
       {unloadable("Arial", 400), listed("DejaVu Sans", 400)},
       "DejaVu Sans 400",
       false},
      {"no listed family", {listed("Liberation Sans", 700), listed("sans-serif", 700)}, "none", false},
      {"nothing installed", {}, "none", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FontSet set = choose_font_set(c.installed);
    EXPECT_EQ(describe(set.face), c.face);
    EXPECT_EQ(set.bold != nullptr, c.bold);
    if (c.bold) {
      EXPECT_EQ(set.bold, set.face);
    }
    // With no usable face both sides are null, so drawing_face() has to cope with an empty set.
    EXPECT_EQ(set.drawing_face(), set.face.get());
  }
}

TEST(FontChoice, QueryMatchesWidthStyleThenWeightLikeCss) {
  struct Case {
    std::string_view name;
    std::vector<FaceRecord> faces;
    std::uint16_t weight;
    std::optional<std::size_t> chosen;
  };
  // The expected value is an index into the faces, or nullopt when no record has the family. For
  // weight 400 among 300, 500 and 450, index 2 wins, as 450 is the nearest above 400 that stays
  // within 500. Width outranks weight, so a 400 face of stretch 5 beats a 700 face of stretch 3.
  const Case cases[] = {
      {"exact weight", {listed("F", 400), listed("F", 700)}, 700, 1},
      {"bold: heavier first", {listed("F", 400), listed("F", 600), listed("F", 900)}, 700, 2},
      {"bold: else the heaviest lighter", {listed("F", 300), listed("F", 600)}, 700, 1},
      {"regular: up to 500 first", {listed("F", 300), listed("F", 500), listed("F", 450)}, 400, 2},
      {"regular: then lighter", {listed("F", 300), listed("F", 600)}, 400, 0},
      {"regular: then heavier", {listed("F", 900), listed("F", 600)}, 400, 1},
      {"normal width before weight", {listed("F", 700, 3), listed("F", 400, 5)}, 700, 1},
      {"narrower before wider", {listed("F", 700, 7), listed("F", 700, 4)}, 700, 1},
      {"upright before oblique before italic",
       {listed("F", 700, 5, FaceStyle::italic), listed("F", 700, 5, FaceStyle::oblique)},
       700,
       1},
      {"another family only", {listed("G", 700)}, 700, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(query_face(c.faces, "F", c.weight), c.chosen);
  }
}

TEST(FontChoice, TheSystemSetHoldsABoldFaceOfAListedFamily) {
  const FontSet set = FontSet::system();
  // Must stop the test on failure, since the lines below dereference set.face.
  ASSERT_TRUE(set.face);
  ASSERT_TRUE(set.bold);
  EXPECT_EQ(set.face, set.bold);
  // DejaVu Sans on a plain Debian system; one of the earlier families where those are installed.
  const auto& families = set.face->record().families;
  const bool listed_family = std::ranges::any_of(families, [](const std::string& f) {
    return f == "Arial Rounded MT Bold" || f == "Helvetica Neue" || f == "Segoe UI" || f == "Arial" ||
           f == "DejaVu Sans";
  });
  EXPECT_TRUE(listed_family) << describe(set.face);
  EXPECT_GE(set.face->record().weight, 600);
}

// A missing path, a readable file of another format, an empty device and a face index out of range
// must each come back as a null face, not as an exception.
TEST(FontLoading, FilesThatAreNotFontsGiveNoFace) {
  EXPECT_FALSE(load_face({{"X"}, 400, 5, FaceStyle::normal, "/nonexistent/font.ttf", 0}));
  EXPECT_FALSE(load_face({{"X"}, 400, 5, FaceStyle::normal, LV_ANNOTATION_FIXTURES "/rect.json", 0}));
  EXPECT_FALSE(load_face({{"X"}, 400, 5, FaceStyle::normal, "/dev/null", 0}));
  // A face index past the file's faces.
  EXPECT_FALSE(load_face({{"X"}, 400, 5, FaceStyle::normal, dejavu_files().regular, 3}));
}

}  // namespace
}  // namespace lv_annotate::text
