/*
 * Puts overlays, crops, page pictures and links onto fixture PDFs with write_edited, then judges
 * the output file from outside. The edits are built first and written into a scratch directory, so
 * the fixtures stay as they are. The output must pass qpdf's check before its rendered pixels or
 * its listed links are compared with what the source showed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lv_pdf/edit.hpp"
#include "lv_test/scratch_dir.hpp"
#include "page_objects.hpp"
#include "pdf_files.hpp"

namespace {

using lv_pdf::Overlay;
using lv_pdf::PageEdit;
using lv_pdf::links::LinkOut;
using lv_pdf::links::PageTarget;
using lv_pdf::links::UriTarget;
using lv_pdf_test::marked_overlay;

const std::filesystem::path kFixtures = std::filesystem::path(LV_FIXTURES_DIR) / "pdf";

// Twenty pages turned every way, some by their page tree: each page's overlay mark shows at the corner the
// viewer shows top-left.
TEST(PdfRealFiles, OverlaysOnEveryPageOfAMixedRotationDocument) {
  const auto source = lv_pdf_test::open_file(kFixtures / "rotated.pdf");
  std::vector<PageEdit> edits;
  std::vector<std::pair<int, int>> displayed;
  for (std::size_t i = 0; i < source.pages.size(); ++i) {
    const auto geometry = lv_pdf::page_geometry(source.pages[i]);
    // An overlay is sized for the page as displayed, so an odd number of quarter turns swaps the
    // sides: a 612 x 792 box turned once needs a 792 x 612 overlay. A half turn keeps them.
    const bool turned = geometry.quarter_turns % 2 == 1;
    const int width = static_cast<int>(turned ? geometry.page_box.height() : geometry.page_box.width());
    const int height = static_cast<int>(turned ? geometry.page_box.width() : geometry.page_box.height());
    displayed.emplace_back(width, height);
    edits.push_back({i, marked_overlay(width, height, 40), std::nullopt});
  }
  lv_test::ScratchDir dir;
  ASSERT_TRUE(lv_pdf::write_edited(kFixtures / "rotated.pdf", edits, dir / "out.pdf"));
  const auto check = lv_pdf_test::qpdf_check(dir / "out.pdf");
  EXPECT_EQ(check.exit_code, 0) << check.report;
  const auto rendered = lv_pdf_test::render(dir / "out.pdf");
  ASSERT_EQ(rendered.size(), edits.size());
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const auto& page = rendered[i];
    ASSERT_EQ(std::pair(page.width, page.height), displayed[i]) << i;
    // The mark is 40 pixels wide and high, so 4 and 36 lie inside it and 44 just outside. The far
    // corner must stay clear, or a mark turned the wrong way could pass.
    EXPECT_TRUE(lv_pdf_test::is_red(page.at(4, 4))) << "page " << i + 1;
    EXPECT_TRUE(lv_pdf_test::is_red(page.at(36, 36))) << "page " << i + 1;
    EXPECT_FALSE(lv_pdf_test::is_red(page.at(page.width - 5, page.height - 5))) << "page " << i + 1;
    EXPECT_FALSE(lv_pdf_test::is_red(page.at(44, 44))) << "page " << i + 1;
  }
}

TEST(PdfRealFiles, LinksAreKeptReplacedOrPlacedOnTheNewPage) {
  const auto before = lv_pdf_test::qpdf_links(kFixtures / "link-annots.pdf");
  ASSERT_EQ(before.size(), 4u);
  ASSERT_EQ(before[0].size(), 4u);

  // The same link on a page picture of the whole 612 x 792 page: kept where it is under a crop, and moved
  // with the picture when the page becomes its cropped part.
  const LinkOut on_page{UriTarget{"https://example.org/a"}, 100, 100, 50, 20};
  const LinkOut on_crop{PageTarget{0}, 50, 50, 50, 20};
  const LinkOut reaching_out{UriTarget{"mailto:someone@example.org"}, 280, 280, 50, 50};
  const LinkOut outside{PageTarget{1}, 310, 0, 10, 10};
  Overlay cropped = marked_overlay(612, 792, 0);
  cropped.crop = lv_pdf::PixelBox{50, 50, 300, 300};
  // No link list keeps the page's own links, while a list replaces them.
  const std::vector<PageEdit> edits{
      {0, marked_overlay(612, 792, 10), std::nullopt},
      {1, marked_overlay(612, 792, 10), std::vector{on_page}},
      {2, cropped, std::vector{on_page}},
      {3, lv_pdf::Raster{lv_pdf_test::marked_jpeg(300, 300, 10), 300, 300, 612},
       std::vector{on_crop, reaching_out, outside}},
  };
  lv_test::ScratchDir dir;
  ASSERT_TRUE(lv_pdf::write_edited(kFixtures / "link-annots.pdf", edits, dir / "out.pdf"));
  const auto check = lv_pdf_test::qpdf_check(dir / "out.pdf");
  EXPECT_EQ(check.exit_code, 0) << check.report;

  const auto after = lv_pdf_test::qpdf_links(dir / "out.pdf");
  EXPECT_EQ(after[0], before[0]);
  // Link boxes count down from the picture's top, PDF units up from the page's bottom: 792 - 100 =
  // 692 is the top edge and 692 - 20 = 672 the bottom.
  EXPECT_EQ(after[1], std::vector<std::string>{"https://example.org/a [100,672,150,692]"});
  EXPECT_EQ(after[2], after[1]);
  // The page is now 300 units high, so on_crop spans 230 to 250. reaching_out would run to 330 and
  // is cut at 300, and outside starts at 310 and is dropped.
  EXPECT_EQ(after[3], (std::vector<std::string>{"page 1 [50,230,100,250]",
                                                "mailto:someone@example.org [280,0,300,20]"}));
}

}  // namespace
