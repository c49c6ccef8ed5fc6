#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "content.hpp"
#include "lv_pdf/edit.hpp"
#include "lv_test/scratch_dir.hpp"
#include "page_objects.hpp"
#include "pdf_files.hpp"

namespace {

using lv_pdf::PageEdit;
using lv_pdf::Raster;
using lv_pdf::links::LinkOut;
using lv_pdf::links::PageTarget;
using lv_pdf::links::UriTarget;
using lv_pdf_test::marked_jpeg;

TEST(PdfRaster, ThePageBecomesThePictureAtThePageScale) {
  const struct {
    std::string page;
    std::uint32_t width, height, page_width;
    std::string media_box;
  } cases[] = {
      {"/MediaBox [0 0 612 792]", 1224, 792, 1224, "[ 0 0 612 396 ]"},
      // A quarter turn: the picture spans the page box's height.
      {"/MediaBox [0 0 200 100] /Rotate 90", 50, 100, 50, "[ 0 0 100 200 ]"},
      {"/MediaBox [0 0 200 100] /CropBox [0 0 100 100] /Rotate 180", 40, 20, 20, "[ 0 0 200 100 ]"},
      // No page width counts as one pixel.
      {"/MediaBox [0 0 3 4]", 2, 1, 0, "[ 0 0 6 3 ]"},
  };
  std::vector<std::string> pages;
  for (const auto& c : cases)
    pages.push_back(c.page + " /Annots [] /Thumb 3 0 R /Group << >> /StructParents 1");
  lv_test::ScratchDir dir;
  lv_pdf_test::write_file(dir / "in.pdf", lv_pdf_test::document(pages, {lv_pdf_test::stream("thumb")}));
  std::vector<PageEdit> edits;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    edits.push_back(
        {i, Raster{marked_jpeg(c.width, c.height, 1), c.width, c.height, c.page_width}, std::nullopt});
  }
  ASSERT_TRUE(lv_pdf::write_edited(dir / "in.pdf", edits, dir / "out.pdf"));

  auto out = lv_pdf_test::open_file(dir / "out.pdf");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    QPDFObjectHandle page = out.pages[i];
    EXPECT_EQ(page.getKey("/MediaBox").unparse(), cases[i].media_box) << i;
    EXPECT_EQ(page.getKey("/Rotate").getIntValue(), 0) << i;
    for (const char* gone : {"/CropBox", "/Annots", "/Thumb", "/Group", "/StructParents"}) {
      EXPECT_FALSE(page.hasKey(gone)) << i << gone;
    }
    QPDFObjectHandle image = page.getKey("/Resources").getKey("/XObject").getKey("/LvrPage");
    EXPECT_EQ(image.getDict().getKey("/Filter").getName(), "/DCTDecode");
    const auto stored = image.getRawStreamData();
    const auto& jpeg = std::get<Raster>(edits[i].change).jpeg;
    EXPECT_EQ(std::vector<std::uint8_t>(stored->getBuffer(), stored->getBuffer() + stored->getSize()), jpeg)
        << i;
  }
  EXPECT_EQ(lv_pdf::page_content(out.pages[0]), "q 612 0 0 396 0 0 cm /LvrPage Do Q\n");
}

// Edits of one page apply in their order, however the pages' work is shared out: a picture replaces
// the overlay before it, and an overlay lies over the picture before it.
TEST(PdfRaster, EditsOfOnePageFollowTheirOrder) {
  lv_test::ScratchDir dir;
  lv_pdf_test::write_file(dir / "in.pdf",
                          lv_pdf_test::document({"/MediaBox [0 0 40 20]", "/MediaBox [0 0 40 20]"}));
  const auto picture = [] { return Raster{marked_jpeg(40, 20, 1), 40, 20, 40}; };
  ASSERT_TRUE(lv_pdf::write_edited(dir / "in.pdf",
                                   {{0, lv_pdf_test::marked_overlay(40, 20, 2), std::nullopt},
                                    {0, picture(), std::nullopt},
                                    {1, picture(), std::nullopt},
                                    {1, lv_pdf_test::marked_overlay(40, 20, 2), std::nullopt}},
                                   dir / "out.pdf"));
  auto out = lv_pdf_test::open_file(dir / "out.pdf");
  EXPECT_EQ(lv_pdf::page_content(out.pages[0]), "q 40 0 0 20 0 0 cm /LvrPage Do Q\n");
  EXPECT_EQ(out.pages[0].getKey("/Resources").getKey("/XObject").getKeys(),
            std::set<std::string>{"/LvrPage"});
  EXPECT_EQ(lv_pdf::page_content(out.pages[1]),
            "q\nq 40 0 0 20 0 0 cm /LvrPage Do Q\n\nQ\nq 2 0 0 2 0 18 cm /LvrAnnot Do Q\n");
}

TEST(PdfRaster, PictureIsShownUprightAndLinksAreCutToIt) {
  lv_test::ScratchDir dir;
  // A page from a document whose page tree crops every page: the picture shows the cropped page already.
  lv_pdf_test::write_file(dir / "in.pdf",
                          lv_pdf_test::assemble({
                              "<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /CropBox [10 20 160 100] >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Rotate 270 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
                          }));
  const std::vector<LinkOut> links{{UriTarget{"https://example.org"}, 70, 140, 20, 100},
                                   {PageTarget{1}, 80, 0, 40, 10},  // wholly beside the picture
                                   {UriTarget{"ftp://example.org"}, 0, 0, 10, 10}};
  // The page, 80 x 150 units as displayed, was drawn 160 pixels wide: the 80 x 150 pixel picture is a part
  // of it, at two pixels to a unit.
  const Raster raster{marked_jpeg(80, 150, 20), 80, 150, 160};
  ASSERT_TRUE(lv_pdf::write_edited(dir / "in.pdf", {{0, raster, links}}, dir / "out.pdf"));

  const auto check = lv_pdf_test::qpdf_check(dir / "out.pdf");
  EXPECT_EQ(check.exit_code, 0) << check.report;
  const auto rendered = lv_pdf_test::render(dir / "out.pdf").at(0);
  ASSERT_EQ(rendered.width, 40);
  ASSERT_EQ(rendered.height, 75);
  EXPECT_TRUE(lv_pdf_test::is_red(rendered.at(3, 3)));
  EXPECT_TRUE(lv_pdf_test::is_white(rendered.at(36, 3)));
  EXPECT_TRUE(lv_pdf_test::is_white(rendered.at(3, 71)));

  auto out = lv_pdf_test::open_file(dir / "out.pdf");
  // Readers differ on whether a crop box up the tree still applies; by the rules it would cut the picture.
  EXPECT_EQ(lv_pdf::page_geometry(out.pages[0]).page_box, (lv_pdf::Rect{0, 0, 40, 75}));
  QPDFObjectHandle annots = out.pages[0].getKey("/Annots");
  ASSERT_EQ(annots.getArrayNItems(), 1);
  EXPECT_EQ(annots.getArrayItem(0).getKey("/Rect").unparse(), "[ 35 0 40 5 ]");
}

}  // namespace
