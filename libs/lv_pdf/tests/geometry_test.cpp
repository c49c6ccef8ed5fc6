/*
 * Checks how a page's turn, boxes and picture-to-page mapping are worked out. The page tests put
 * entries into a small document built in memory, open it and compare what page_geometry returns;
 * the turn and placement tests call their functions directly. A page-tree builder feeds the
 * inheritance tests, where a value comes from the page, an ancestor or the Letter default.
 */
#include "lv_pdf/geometry.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "page_objects.hpp"
#include "pdf_files.hpp"

namespace {

using lv_pdf::Rect;
using lv_pdf_test::document;
using lv_pdf_test::open_bytes;

TEST(PdfQuarterTurns, RotateValuesTurnClockwiseInWholeQuarters) {
  // A part of a quarter is dropped toward zero: 90.7 gives 1, 45 and -45 give 0. Negative turns
  // wrap into 0 to 3, so -90 becomes 3. NAN and 1e300 need a guard, since converting them to int
  // is undefined.
  const struct {
    double rotate;
    int turns;
  } cases[] = {{0, 0},    {90, 1}, {180, 2}, {270, 3},  {360, 0}, {450, 1},   {-90, 3},   {-180, 2},
               {-270, 1}, {45, 0}, {-45, 0}, {90.7, 1}, {NAN, 0}, {1e300, 0}, {-1e300, 0}};
  for (const auto& c : cases) EXPECT_EQ(lv_pdf::quarter_turns(c.rotate), c.turns) << c.rotate;
}

TEST(PdfPageGeometry, RotateOfEachTypeAsAViewerReadsIt) {
  // A name or a string counts as no turn, even when its text reads 90.
  const struct {
    std::string rotate;
    int turns;
  } cases[] = {{"90", 1}, {"-90", 3},  {"270", 3},  {"450", 1},
               {"45", 0}, {"90.7", 1}, {"/R90", 0}, {"(90)", 0}};
  for (const auto& c : cases) {
    auto pdf = open_bytes(document({"/MediaBox [0 0 10 10] /Rotate " + c.rotate}));
    EXPECT_EQ(lv_pdf::page_geometry(pdf.pages[0]).quarter_turns, c.turns) << c.rotate;
  }
}

TEST(PdfPageGeometry, BoxesAreNormalisedAndFallBackToLetter) {
  // A crop box that only touches the media box, [100 0 200 100], has no width left and is ignored.
  // A short array or a non-number drops the whole box, while a well-formed media box without area
  // is kept.
  const struct {
    std::string entries;
    Rect page_box;
  } cases[] = {
      {"/MediaBox [612 792 0 0]", {0, 0, 612, 792}},
      {"/MediaBox [10 20 30]", {0, 0, 612, 792}},
      {"/MediaBox [10 20 30 /x]", {0, 0, 612, 792}},
      {"", {0, 0, 612, 792}},
      {"/MediaBox [0 0 100 50.5]", {0, 0, 100, 50.5}},
      // The crop box is cut to the media box, and ignored where nothing of it is left.
      {"/MediaBox [0 0 100 100] /CropBox [50 -10 150 60]", {50, 0, 100, 60}},
      {"/MediaBox [0 0 100 100] /CropBox [200 200 300 300]", {0, 0, 100, 100}},
      {"/MediaBox [0 0 100 100] /CropBox [100 0 200 100]", {0, 0, 100, 100}},
      {"/MediaBox [0 0 100 100] /CropBox [10 10 20]", {0, 0, 100, 100}},
      {"/MediaBox [0 0 0 0]", {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    auto pdf = open_bytes(document({c.entries}));
    EXPECT_EQ(lv_pdf::page_geometry(pdf.pages[0]).page_box, c.page_box) << c.entries;
  }
}

TEST(PdfPageGeometry, RealsAreReadAsTheirThirtyTwoBitValue) {
  auto pdf = open_bytes(document({"/MediaBox [0 0 595.3 841.9]"}));
  // 595.3f widened to double is not 595.3, so these exact comparisons hold only for a value
  // rounded to float.
  const Rect box = lv_pdf::page_geometry(pdf.pages[0]).media_box;
  EXPECT_EQ(box.x1, static_cast<double>(595.3f));
  EXPECT_EQ(box.y1, static_cast<double>(841.9f));
}

// A chain of `depth` page-tree nodes above the page; the top one holds `top_entries`.
std::string deep_tree(int depth, const std::string& top_entries) {
  std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
  // Objects are numbered from 1 in list order: the catalog is 1, the nodes 2 to depth + 1, the
  // page depth + 2. With depth 3 the page is object 5 and its parent object 4.
  for (int level = 0; level < depth; ++level) {
    const int id = 2 + level;
    const std::string parent = level == 0 ? top_entries : fmt::format("/Parent {} 0 R", id - 1);
    objects.push_back(fmt::format("<< /Type /Pages /Kids [{} 0 R] /Count 1 {} >>", id + 1, parent));
  }
  objects.push_back(fmt::format("<< /Type /Page /Parent {} 0 R >>", 1 + depth));
  return lv_pdf_test::assemble(objects);
}

TEST(PdfInherited, FoundUpToTheThirtyFirstAncestor) {
  auto near = open_bytes(deep_tree(3, "/MediaBox [0 0 10 20] /Rotate 90"));
  EXPECT_EQ(lv_pdf::page_geometry(near.pages[0]).media_box, (Rect{0, 0, 10, 20}));
  EXPECT_EQ(lv_pdf::page_geometry(near.pages[0]).quarter_turns, 1);

  auto last = open_bytes(deep_tree(31, "/MediaBox [0 0 10 20]"));
  EXPECT_EQ(lv_pdf::page_geometry(last.pages[0]).media_box, (Rect{0, 0, 10, 20}));
  auto beyond = open_bytes(deep_tree(32, "/MediaBox [0 0 10 20]"));
  EXPECT_EQ(lv_pdf::page_geometry(beyond.pages[0]).media_box, (Rect{0, 0, 612, 792}));
}

TEST(PdfInherited, TheNearestHolderWinsAndReferencesAreResolved) {
  auto pdf = open_bytes(lv_pdf_test::assemble({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 1 1] /Rotate 180 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox 4 0 R >>",
      "[0 0 300 400]",
  }));
  // The page's own /MediaBox, reached through object 4, beats the parent's; /Rotate is only on the
  // parent, and 180 gives 2 turns.
  const auto geometry = lv_pdf::page_geometry(pdf.pages[0]);
  EXPECT_EQ(geometry.media_box, (Rect{0, 0, 300, 400}));
  EXPECT_EQ(geometry.quarter_turns, 2);
  EXPECT_FALSE(lv_pdf::inherited(pdf.pages[0], "/CropBox"));
}

TEST(PdfPlacement, PictureTopLeftLandsOnTheCornerTheViewerShowsTopLeft) {
  const Rect box{10, 20, 110, 220};
  const struct {
    int turns;
    lv_pdf::Point top_left, bottom_right;
  } cases[] = {
      {0, {10, 220}, {110, 20}},
      {1, {10, 20}, {110, 220}},
      {2, {110, 20}, {10, 220}},
      {3, {110, 220}, {10, 20}},
  };
  for (const auto& c : cases) {
    // Pixel (0, 0) is the picture's top left and y runs down. One clockwise turn shows the page's
    // lower-left corner (10, 20) at the top left, so the pixel lands there.
    const auto p = lv_pdf::placement(box, c.turns, 40, 30);
    EXPECT_EQ(p.map(0, 0), c.top_left) << c.turns;
    EXPECT_EQ(p.map(40, 30), c.bottom_right) << c.turns;
  }
}

TEST(PdfPlacement, QuarterTurnMatrixOfALetterPage) {
  // As a PDF image matrix, these numbers send the unit square's top-left corner (0, 1) to (-612 +
  // 612, 0), the lower-left corner of the page.
  const auto p = lv_pdf::placement({0, 0, 612, 792}, 1, 100, 200);
  EXPECT_EQ((std::vector<double>{p.a, p.b, p.c, p.d, p.e, p.f, p.width, p.height}),
            (std::vector<double>{0, 792, -612, 0, 612, 0, 100, 200}));
}

}  // namespace
