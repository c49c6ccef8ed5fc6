/*
 * Checks how lv_pdf::write_edited puts a picture on PDF pages: the stored image, the command that
 * draws it, the crop box and the refusals. The tests follow one path: document() makes a small
 * source in a ScratchDir, overlays go into PageEdit entries keyed by a zero-based page index, and
 * write_edited turns in.pdf into out.pdf. A successful result is read back through qpdf for exact
 * dictionaries and content text, through poppler's rendering for what a reader would see, or both.
 * The small helpers at file level prepare the pictures, and each test works in a folder of its
 * own.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "content.hpp"
#include "lv_pdf/edit.hpp"
#include "lv_test/scratch_dir.hpp"
#include "pdf_files.hpp"

namespace {

using lv_pdf::Overlay;
using lv_pdf::PageEdit;
using lv_pdf_test::marked_overlay;
using lv_pdf_test::open_file;

// Walks the samples in steps of three, one pixel at a time. White fails on its high red and green,
// and the overlay's red fails on its missing blue, so a hit can only come from the page's own
// drawing.
bool any_blue(const lv_pdf_test::Rendered& page) {
  for (std::size_t i = 0; i < page.rgb.size(); i += 3) {
    if (page.rgb[i] < 60 && page.rgb[i + 1] < 60 && page.rgb[i + 2] > 200) return true;
  }
  return false;
}

// Visible pixels at two opposite corners: the stored part is the whole picture.
Overlay spanning_overlay(std::uint32_t width, std::uint32_t height) {
  Overlay overlay = marked_overlay(width, height, 1);
  // The last byte is the alpha of the bottom-right pixel. Its colour stays zero, so that corner is
  // opaque black while the top-left one is red.
  overlay.rgba[overlay.rgba.size() - 1] = 255;
  return overlay;
}

// Each page's own drawing leaves the graphics state changed (a scale it never restores, a restore of a
// state it never saved, a string it never closes); the overlay must still cover the page as the viewer
// shows it.
TEST(PdfOverlay, LandsOnTheDisplayedPageWhateverItsRotationAndLeftoverState) {
  // A quarter turn swaps the sides, so a 200 x 100 box is shown as 100 x 200. In the last case the
  // crop box sets the size: 260 - 60 by 140 - 40 is 200 x 100 before the turn. The reversed
  // corners of the third case describe the same box as [0 0 200 100].
  const struct {
    std::string page;
    std::uint32_t width, height;  // the page as displayed, one pixel per unit
  } cases[] = {
      {"/MediaBox [0 0 200 100] /Contents 3 0 R", 200, 100},
      {"/MediaBox [0 0 200 100] /Rotate 90 /Contents 3 0 R", 100, 200},
      {"/MediaBox [200 100 0 0] /Rotate 180 /Contents 4 0 R", 200, 100},
      {"/MediaBox [0 0 200 100] /Rotate -90 /Contents [4 0 R 3 0 R]", 100, 200},
      {"/MediaBox [0 0 200 100] /Rotate 270 /Contents 5 0 R", 100, 200},
      {"/MediaBox [0 0 300 200] /CropBox [60 40 260 140] /Rotate 90 /Contents 3 0 R", 100, 200},
  };
  std::vector<std::string> pages;
  for (const auto& c : cases) pages.push_back(c.page);
  lv_test::ScratchDir dir;
  // The three streams become objects 3, 4 and 5, which the /Contents entries above rely on, and
  // the pages follow from object 6. In the first two streams the scale of 0.5 brings the blue
  // rectangle from (180, 80) to (90, 40), 20 units wide, well inside the page.
  lv_pdf_test::write_file(
      dir / "in.pdf",
      lv_pdf_test::document(pages,
                            {lv_pdf_test::stream("q 0.5 0 0 0.5 0 0 cm 0 0 1 rg 180 80 40 40 re f"),
                             lv_pdf_test::stream("Q 0.5 0 0 0.5 0 0 cm 0 0 1 rg 180 80 40 40 re f"),
                             lv_pdf_test::stream("q 0 0 1 rg 90 40 20 20 re f (a string never closed")}));
  std::vector<PageEdit> edits;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Each picture has the displayed size, not the size of the media box, so one picture pixel
    // falls on one rendered pixel whatever the rotation.
    edits.push_back({i, marked_overlay(cases[i].width, cases[i].height, 20), std::nullopt});
  }
  ASSERT_TRUE(lv_pdf::write_edited(dir / "in.pdf", edits, dir / "out.pdf"));

  const auto check = lv_pdf_test::qpdf_check(dir / "out.pdf");
  EXPECT_EQ(check.exit_code, 0) << check.report;
  const auto rendered = lv_pdf_test::render(dir / "out.pdf");
  // This has to stop the test on a mismatch, since the loop below indexes both lists with the same
  // number.
  ASSERT_EQ(rendered.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& page = rendered[i];
    const int w = static_cast<int>(cases[i].width), h = static_cast<int>(cases[i].height);
    ASSERT_EQ(page.width, w) << cases[i].page;
    ASSERT_EQ(page.height, h) << i;
    // The mark covers pixels 0 to 19 both ways, so (2, 2) and (17, 17) lie inside it and (22, 22)
    // just outside. The samples keep a little away from the edges, where a renderer may blend
    // colours. The other three corners must be white: a picture turned or mirrored the wrong way
    // would bring the red square to one of them.
    EXPECT_TRUE(lv_pdf_test::is_red(page.at(2, 2))) << i;
    EXPECT_TRUE(lv_pdf_test::is_red(page.at(17, 17))) << i;
    EXPECT_TRUE(lv_pdf_test::is_white(page.at(22, 22))) << i;
    EXPECT_TRUE(lv_pdf_test::is_white(page.at(w - 3, 2))) << i;
    EXPECT_TRUE(lv_pdf_test::is_white(page.at(2, h - 3))) << i;
    EXPECT_TRUE(lv_pdf_test::is_white(page.at(w - 3, h - 3))) << i;
    if (i < 5) {
      EXPECT_TRUE(any_blue(page)) << "the page's own drawing is gone on page " << i + 1;
    }
  }
}

// The source page names no /MediaBox, and the numbers expected below are those of a 612 x 792
// page.
TEST(PdfOverlay, DrawCommandOfAQuarterTurnedLetterPage) {
  lv_test::ScratchDir dir;
  lv_pdf_test::write_file(
      dir / "in.pdf", lv_pdf_test::document({"/Rotate 90 /Contents 3 0 R"}, {lv_pdf_test::stream("0 0 m")}));
  ASSERT_TRUE(
      lv_pdf::write_edited(dir / "in.pdf", {{0, spanning_overlay(4, 3), std::nullopt}}, dir / "out.pdf"));
  auto out = open_file(dir / "out.pdf");
  // The matrix sends the unit square's origin to (612, 0), its x axis up the page by 792 and its y
  // axis left by 612. The picture's top-left corner (0, 1) thus lands on (0, 0), the corner that a
  // clockwise quarter turn shows at the top left. The page's own content stands between q and Q,
  // so its state cannot reach the drawing command.
  EXPECT_EQ(lv_pdf::page_content(out.pages[0]), "q\n0 0 m\nQ\nq 0 792 -612 0 612 0 cm /LvrAnnot Do Q\n");

  QPDFObjectHandle image = out.pages[0].getKey("/Resources").getKey("/XObject").getKey("/LvrAnnot");
  // Stops here if the name is missing, because getDict below needs a stream.
  ASSERT_TRUE(image.isStream());
  QPDFObjectHandle dict = image.getDict();
  EXPECT_EQ(dict.getKey("/Width").getIntValue(), 4);
  EXPECT_EQ(dict.getKey("/Height").getIntValue(), 3);
  EXPECT_EQ(dict.getKey("/ColorSpace").getName(), "/DeviceRGB");
  EXPECT_EQ(dict.getKey("/Filter").getName(), "/FlateDecode");
  const auto rgb = image.getStreamData();
  // The stream data comes back decoded: 4 x 3 pixels of three bytes make 36. Byte 0 is the red of
  // the marked pixel and byte 3 the red of its transparent neighbour.
  ASSERT_EQ(rgb->getSize(), 4u * 3 * 3);
  EXPECT_EQ(rgb->getBuffer()[0], 255);
  EXPECT_EQ(rgb->getBuffer()[3], 0);
  QPDFObjectHandle mask = dict.getKey("/SMask");
  EXPECT_EQ(mask.getDict().getKey("/ColorSpace").getName(), "/DeviceGray");
  const auto alpha = mask.getStreamData();
  // One alpha byte per pixel, apart from the colours. Index 11 is the bottom-right pixel that
  // spanning_overlay made opaque, which keeps the stored box at the full 4 x 3.
  ASSERT_EQ(alpha->getSize(), 12u);
  EXPECT_EQ(alpha->getBuffer()[0], 255);
  EXPECT_EQ(alpha->getBuffer()[1], 0);
  EXPECT_EQ(alpha->getBuffer()[11], 255);
}

// Only the box around what shows is stored, drawn where that box lies in the whole picture.
TEST(PdfOverlay, OnlyTheVisiblePartIsStored) {
  Overlay overlay = marked_overlay(200, 100, 0);
  for (const auto& [x0, y0] : {std::pair{150u, 10u}, std::pair{30u, 70u}}) {
    for (std::uint32_t y = y0; y < y0 + 10; ++y) {
      for (std::uint32_t x = x0; x < x0 + 10; ++x) {
        // Rows are 200 pixels of four bytes: the first pixel painted, (150, 10), starts at byte
        // (10 * 200 + 150) * 4 = 8600. Alpha has to be set as well, as the picture starts out
        // transparent.
        overlay.rgba[(y * 200 + x) * 4] = 255;
        overlay.rgba[(y * 200 + x) * 4 + 3] = 255;
      }
    }
  }
  lv_test::ScratchDir dir;
  lv_pdf_test::write_file(dir / "in.pdf", lv_pdf_test::document({"/MediaBox [0 0 200 100]"}));
  ASSERT_TRUE(lv_pdf::write_edited(dir / "in.pdf", {{0, overlay, std::nullopt}}, dir / "out.pdf"));

  auto out = open_file(dir / "out.pdf");
  QPDFObjectHandle image = out.pages[0].getKey("/Resources").getKey("/XObject").getKey("/LvrAnnot");
  // The squares span x from 30 to 159 and y from 10 to 79, both ends included, which gives 130 x
  // 70.
  EXPECT_EQ(image.getDict().getKey("/Width").getIntValue(), 130);
  EXPECT_EQ(image.getDict().getKey("/Height").getIntValue(), 70);
  const auto page = lv_pdf_test::render(dir / "out.pdf").at(0);
  EXPECT_TRUE(lv_pdf_test::is_red(page.at(151, 11)));
  EXPECT_TRUE(lv_pdf_test::is_red(page.at(158, 18)));
  EXPECT_TRUE(lv_pdf_test::is_red(page.at(31, 71)));
  EXPECT_TRUE(lv_pdf_test::is_red(page.at(38, 78)));
  // The first two points are the empty corners of the stored box, which would turn red if the
  // image were mirrored. (5, 5) lies outside the box, and the last two lie just beside a square,
  // where a shifted or stretched image would show.
  for (const auto& [x, y] :
       {std::pair{35, 15}, std::pair{155, 75}, std::pair{5, 5}, std::pair{145, 15}, std::pair{35, 82}}) {
    EXPECT_TRUE(lv_pdf_test::is_white(page.at(x, y))) << x << "," << y;
  }
}

// Red squares of 10 pixels at (150, 10) and (30, 70) of a 200 x 100 picture, or only the first.
Overlay two_marks(bool second = true) {
  Overlay overlay = marked_overlay(200, 100, 0);
  for (const auto& [x0, y0] : {std::pair{150u, 10u}, std::pair{30u, 70u}}) {
    // The square at x 30 comes second in the list, so leaving the loop here keeps the first one.
    if (x0 == 30 && !second) break;
    for (std::uint32_t y = y0; y < y0 + 10; ++y) {
      for (std::uint32_t x = x0; x < x0 + 10; ++x) {
        overlay.rgba[(y * 200 + x) * 4] = 255;
        overlay.rgba[(y * 200 + x) * 4 + 3] = 255;
      }
    }
  }
  return overlay;
}

// Ties the area to the buffer that overlay.rgba holds now and reads its rows from the top. Call it
// after painting; with `rows` below the height the area stays incomplete.
void learn_area(Overlay& overlay, std::uint32_t rows) {
  overlay.drawn.emplace(overlay.rgba, overlay.width, overlay.height);
  overlay.drawn->read_rows(0, rows);
}

// The drawn area handed over with a picture spares the writer reading it, but only when the area was
// learnt from that very buffer, every row of it: any other area is set aside and nothing is lost.
TEST(PdfOverlay, TheDrawnAreaIsTakenOnlyWhenItSpeaksForThePicture) {
  // The makers capture nothing, so they convert to plain function pointers. The stored size tells
  // which path the writer took: 130 x 70 means both squares were found, 10 x 10 only the first.
  const struct {
    const char* name;
    Overlay (*make)();
    int width, height;  // of the stored image
  } cases[] = {
      {"read whole",
       [] {
         Overlay overlay = two_marks();
         learn_area(overlay, 100);
         return overlay;
       },
       130, 70},
      // Against the rule, to show the picture is not read again: what was painted later stays out.
      {"painted after its area was read",
       [] {
         Overlay overlay = two_marks(false);
         learn_area(overlay, 100);
         const Overlay full = two_marks();
         // Copies into the existing buffer instead of assigning the vector, so the area still
         // belongs to this buffer and is accepted with its 10 x 10 box.
         std::ranges::copy(full.rgba, overlay.rgba.begin());
         return overlay;
       },
       10, 10},
      {"rows left unread",
       [] {
         Overlay overlay = two_marks();
         // Rows 0 to 49 hold only the square at y 10, while the other starts at row 70. Trusting
         // this area would cut the image to 10 x 10, yet 130 x 70 is expected.
         learn_area(overlay, 50);
         return overlay;
       },
       130, 70},
      {"read from another buffer",
       [] {
         Overlay first = two_marks(false);
         learn_area(first, 100);
         // Made while `first` is still alive, so the two pictures cannot share an address and the
         // area moved over below really speaks for another buffer.
         Overlay overlay = two_marks();
         overlay.drawn = std::move(first.drawn);
         return overlay;
       },
       130, 70},
  };
  std::vector<std::string> pages;
  std::vector<PageEdit> edits;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    pages.push_back("/MediaBox [0 0 200 100]");
    // Moved, not copied, so that the picture stays in the buffer its area was learnt from.
    edits.push_back({i, cases[i].make(), std::nullopt});
  }
  lv_test::ScratchDir dir;
  lv_pdf_test::write_file(dir / "in.pdf", lv_pdf_test::document(pages));
  ASSERT_TRUE(lv_pdf::write_edited(dir / "in.pdf", edits, dir / "out.pdf"));

  auto out = open_file(dir / "out.pdf");
  const auto rendered = lv_pdf_test::render(dir / "out.pdf");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    QPDFObjectHandle image = out.pages[i].getKey("/Resources").getKey("/XObject").getKey("/LvrAnnot");
    EXPECT_EQ(image.getDict().getKey("/Width").getIntValue(), cases[i].width) << cases[i].name;
    EXPECT_EQ(image.getDict().getKey("/Height").getIntValue(), cases[i].height) << cases[i].name;
    EXPECT_TRUE(lv_pdf_test::is_red(rendered.at(i).at(155, 15))) << cases[i].name;
    // The second square must show exactly where the stored image is wide enough to hold it, so the
    // case painted too late must be white here.
    EXPECT_EQ(lv_pdf_test::is_red(rendered.at(i).at(35, 75)), cases[i].width == 130) << cases[i].name;
  }
}

// The source content opens a q that it leaves open, and two pages point to the same stream while
// only the first is edited.
TEST(PdfOverlay, AWhollyTransparentOverlayAddsNoImageButStillWrapsTheContent) {
  lv_test::ScratchDir dir;
  lv_pdf_test::write_file(dir / "in.pdf",
                          lv_pdf_test::document({"/Contents 4 0 R", "/Contents 4 0 R"},
                                                {"<< /Type /Pages /Resources << /Font << >> >> >>",
                                                 lv_pdf_test::stream("q 1 0 0 1 5 5 cm")}));
  Overlay clear = marked_overlay(10, 10, 0);
  ASSERT_TRUE(lv_pdf::write_edited(dir / "in.pdf", {{0, clear, std::nullopt}}, dir / "out.pdf"));
  auto out = open_file(dir / "out.pdf");
  // Of the two closing Q, one answers the q left open by the content and the other the q put in
  // front of it. Without the first, the shift by 5 would outlast the wrapping.
  EXPECT_EQ(lv_pdf::page_content(out.pages[0]), "q\nq 1 0 0 1 5 5 cm\nQ\nQ\n");
  EXPECT_FALSE(out.pages[0].getKey("/Resources").hasKey("/XObject"));
  // The page it shared its content with is left as it was.
  EXPECT_EQ(lv_pdf::page_content(out.pages[1]), "q 1 0 0 1 5 5 cm");
}

// The resources the page inherits or shares, and the name the overlay gets beside what they hold.
TEST(PdfOverlay, TheImageNameClashesWithNothingTheResourcesHold) {
  // The expected name is /LvrAnnot with an x added for as long as the name is taken: object 4
  // holds both /LvrAnnot and /LvrAnnotx, so the third case ends at /LvrAnnotxx. An /XObject that
  // is a string counts as holding nothing. In the last case the /Parent follows the one document()
  // writes, and the expected name rests on the later entry winning, so that object 5 is inherited
  // through object 6.
  const struct {
    std::string page;
    std::string name;
  } cases[] = {
      {"", "/LvrAnnot"},
      {"/Resources << /XObject << /LvrAnnot 3 0 R >> >>", "/LvrAnnotx"},
      {"/Resources << /XObject 4 0 R >>", "/LvrAnnotxx"},
      {"/Resources << /XObject (no dictionary) >>", "/LvrAnnot"},
      {"/Resources 5 0 R", "/LvrAnnotx"},
      {"/Parent 6 0 R", "/LvrAnnotx"},
  };
  std::vector<std::string> pages;
  for (const auto& c : cases) pages.push_back(c.page);
  // Two pages left alone, sharing what the edited ones held.
  pages.push_back("/Resources << /XObject 4 0 R >>");
  pages.push_back("/Resources 5 0 R");
  lv_test::ScratchDir dir;
  lv_pdf_test::write_file(
      dir / "in.pdf",
      lv_pdf_test::document(pages, {lv_pdf_test::stream("image"), "<< /LvrAnnot 3 0 R /LvrAnnotx 3 0 R >>",
                                    "<< /XObject << /LvrAnnot 3 0 R >> >>",
                                    "<< /Type /Pages /Parent 2 0 R /Kids [] /Count 0 /Resources 5 0 R >>"}));
  std::vector<PageEdit> edits;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    edits.push_back({i, marked_overlay(2, 2, 1), std::nullopt});
  ASSERT_TRUE(lv_pdf::write_edited(dir / "in.pdf", edits, dir / "out.pdf"));

  auto out = open_file(dir / "out.pdf");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    QPDFObjectHandle xobjects = out.pages[i].getKey("/Resources").getKey("/XObject");
    EXPECT_TRUE(xobjects.getKey(cases[i].name).isStream()) << i;
    // One more x would mean that the search went past a free name or that a second image was
    // added.
    EXPECT_FALSE(xobjects.hasKey(cases[i].name + "x")) << i;
    // The space before Do matters: without it, /LvrAnnot would also be found inside /LvrAnnotx.
    EXPECT_NE(lv_pdf::page_content(out.pages[i]).find(cases[i].name + " Do"), std::string::npos) << i;
  }
  // The shared dictionaries the names were taken beside keep only what they held.
  const std::set<std::string> held{"/LvrAnnot", "/LvrAnnotx"};
  // Page index 6 shares object 4 with the third case, and index 7 shares object 5 with the fifth.
  // A writer adding its image to the shared dictionary in place would show up here as an extra
  // key.
  EXPECT_EQ(out.pages[6].getKey("/Resources").getKey("/XObject").getKeys(), held);
  EXPECT_EQ(out.pages[7].getKey("/Resources").getKey("/XObject").getKeys(),
            std::set<std::string>{"/LvrAnnot"});
}

TEST(PdfOverlay, ASecondEditOfThePageWrapsItsFirstAndAddsASecondImage) {
  lv_test::ScratchDir dir;
  lv_pdf_test::write_file(dir / "in.pdf", lv_pdf_test::document({"/MediaBox [0 0 10 10]"}));
  ASSERT_TRUE(lv_pdf::write_edited(
      dir / "in.pdf",
      {{0, spanning_overlay(10, 10), std::nullopt}, {0, spanning_overlay(10, 10), std::nullopt}},
      dir / "out.pdf"));
  auto out = open_file(dir / "out.pdf");
  // Reads from the inside out: the page has no content, so the inner q and Q enclose an empty
  // line. The second edit then wraps that whole result, first image included, and draws its own
  // image under the next free name.
  EXPECT_EQ(lv_pdf::page_content(out.pages[0]),
            "q\nq\n\nQ\nq 10 0 0 10 0 0 cm /LvrAnnot Do Q\n\nQ\nq 10 0 0 10 0 0 cm /LvrAnnotx Do Q\n");
}

TEST(PdfOverlay, CropNarrowsTheVisibleBoxAndKeepsMediaBoxAndRotation) {
  lv_test::ScratchDir dir;
  lv_pdf_test::write_file(dir / "in.pdf", lv_pdf_test::document({"/MediaBox [0 0 200 100] /Rotate 90"}));
  Overlay overlay = marked_overlay(100, 200, 0);
  // The values are x, y, width and height in picture pixels. Picture x from 10 to 40 becomes page
  // y from 10 to 40, and picture y from 20 to 60 becomes page x from 20 to 60, hence [ 20 10 60 40
  // ].
  overlay.crop = lv_pdf::PixelBox{10, 20, 30, 40};
  ASSERT_TRUE(lv_pdf::write_edited(dir / "in.pdf", {{0, overlay, std::nullopt}}, dir / "out.pdf"));
  auto out = open_file(dir / "out.pdf");
  // Picture x runs up the page from its lower-left corner, picture y to the right.
  EXPECT_EQ(out.pages[0].getKey("/CropBox").unparse(), "[ 20 10 60 40 ]");
  EXPECT_EQ(out.pages[0].getKey("/MediaBox").unparse(), "[ 0 0 200 100 ]");
  EXPECT_EQ(out.pages[0].getKey("/Rotate").getIntValue(), 90);
}

TEST(PdfOverlay, BadPicturesAreRefusedWithTheirPage) {
  lv_test::ScratchDir dir;
  lv_pdf_test::write_file(dir / "in.pdf", lv_pdf_test::document({"", ""}));
  Overlay short_buffer = marked_overlay(10, 10, 1);
  // One byte short of the 400 that 10 x 10 pixels need. The edit names page index 1, which the
  // message counts as page 2.
  short_buffer.rgba.resize(10 * 10 * 4 - 1);
  auto failed = lv_pdf::write_edited(dir / "in.pdf", {{1, short_buffer, std::nullopt}}, dir / "out.pdf");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "the annotation picture of page 2 holds fewer pixels than its size says");

  // A picture without width or height gives no scale from pixels to page units, so its crop has no
  // finite place on the page.
  Overlay empty = marked_overlay(0, 0, 0);
  empty.crop = lv_pdf::PixelBox{0, 0, 1, 1};
  failed = lv_pdf::write_edited(dir / "in.pdf", {{0, empty, std::nullopt}}, dir / "out.pdf");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "the crop of page 1 is not a finite box");
  // Both calls were given this output path, so neither refusal may leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
}

}  // namespace
