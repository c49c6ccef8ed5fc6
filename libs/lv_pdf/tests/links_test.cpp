/*
 * Checks the path of a link from picture pixels to a PDF annotation. The mapping functions turn
 * link boxes into page rectangles, cutting them for a raster page and leaving them whole for an
 * overlay; rewrite then writes the mapped links into a page's /Annots, either replacing the old
 * links or starting afresh. Mapped links point back to the caller's LinkOut objects, so those must
 * outlive them. Links that cannot be written are dropped at the last step, by address, target page
 * or box.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "link_annotations.hpp"
#include "link_mapping.hpp"
#include "pdf_files.hpp"

namespace {

using lv_pdf::Rect;
using lv_pdf::links::LinkOut;
using lv_pdf::links::Mode;
using lv_pdf::links::PageLink;
using lv_pdf::links::PageTarget;
using lv_pdf::links::UriTarget;

TEST(PdfWritableUrl, OnlyWebAndMailAddressesInPrintableAscii) {
  const struct {
    std::string url;
    bool writable;
  } cases[] = {
      {"https://example.org/a b", true},
      {"HTTP://EXAMPLE.ORG", true},
      {"http://", true},
      {"mailto:a@b.c", true},
      {"MailTo:x", true},
      {"https:/", false},
      {"ftp://example.org", false},
      {"", false},
      {"http:/", false},
      {"http://a\tb", false},
      {"http://\x7f", false},
      {"http://ex\xc3\xa4mple.org", false},
      {"javascript:alert(1)", false},
      {" http://a.b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(lv_pdf::links::writable_url(c.url), c.writable) << c.url;
}

TEST(PdfMapRaster, BoxesAreCutToThePictureAndScaled) {
  // Of these five, the second starts on the right edge and the fourth ends on the left edge at -5
  // + 5 = 0, so neither has any width inside the picture; the one with NAN is dropped too.
  const std::vector<LinkOut> links{{PageTarget{0}, 90, 40, 20, 20},
                                   {PageTarget{1}, 100, 0, 10, 10},
                                   {PageTarget{2}, 0, 0, 10, 5},
                                   {PageTarget{3}, -5, -5, 5, 60},
                                   {PageTarget{4}, NAN, 0, 10, 10}};
  // The picture is 100 x 50 pixels at 2 units each. The first box is cut to x 90..100 and y
  // 40..50; doubled, with y flipped, it becomes x 180..200 and y (50 - 50) x 2 = 0 to (50 - 40) x
  // 2 = 20.
  const auto mapped = lv_pdf::links::map_raster(links, 100, 50, 2);
  ASSERT_EQ(mapped.size(), 2u);
  // The result holds the address of the input element, not a copy, which also shows which links
  // were left out.
  EXPECT_EQ(mapped[0].link, &links[0]);
  EXPECT_EQ(mapped[0].bounds, (Rect{180, 0, 200, 20}));
  EXPECT_EQ(mapped[1].link, &links[2]);
  EXPECT_EQ(mapped[1].bounds, (Rect{0, 90, 20, 100}));
}

// For mapped boxes whose arithmetic may round in the last digits, where an exact comparison could
// fail.
void expect_near(const Rect& actual, const Rect& expected) {
  EXPECT_NEAR(actual.x0, expected.x0, 1e-9);
  EXPECT_NEAR(actual.y0, expected.y0, 1e-9);
  EXPECT_NEAR(actual.x1, expected.x1, 1e-9);
  EXPECT_NEAR(actual.y1, expected.y1, 1e-9);
}

TEST(PdfMapOverlay, BoxesFollowThePlacementAndAreNeverCut) {
  // A page turned a quarter: picture pixel (0, 0) is the page's lower-left corner, the picture's x runs
  // up the page and its y to the right.
  const auto placement = lv_pdf::placement({0, 0, 200, 100}, 1, 100, 200);
  const std::vector<LinkOut> links{{UriTarget{"http://a"}, 0, 0, 10, 20},
                                   {UriTarget{"http://b"}, 90, 190, 20, 20},
                                   {UriTarget{"http://c"}, 5, 5, 0, 10},
                                   {UriTarget{"http://d"}, NAN, NAN, 1, 1}};
  // Pixel (x, y) maps to (y, x) here, so the second box runs to (210, 110), past the 200 x 100
  // page. A box without width and one with NAN stay in the list as well; the latter gets infinite
  // bounds, which rewrite skips.
  const auto mapped = lv_pdf::links::map_overlay(links, placement);
  ASSERT_EQ(mapped.size(), 4u);
  EXPECT_EQ(mapped[0].bounds, (Rect{0, 0, 20, 10}));
  expect_near(mapped[1].bounds, {190, 90, 210, 110});
  EXPECT_EQ(mapped[2].bounds, (Rect{5, 5, 15, 5}));
  EXPECT_TRUE(std::isinf(mapped[3].bounds.x0));
}

struct Annotated {
  lv_pdf_test::Opened pdf;
  QPDFObjectHandle page;
};

// One page whose /Annots holds a text annotation, a link, a widget, a reference to a link, and a reference
// to an object that does not exist; and a second page.
Annotated annotated_page(const std::string& annots =
                             "[4 0 R << /Type /Annot /Subtype /Link /Rect [0 0 1 1] >> "
                             "5 0 R 6 0 R 99 0 R]") {
  // The extra objects start at number 3: the /Annots value is 3, the text annotation 4, the widget
  // 5 and the link 6. Nothing is numbered 99.
  auto pdf = lv_pdf_test::open_bytes(
      lv_pdf_test::document({"/MediaBox [0 0 100 100] /Annots 3 0 R", "/MediaBox [0 0 100 100]"},
                            {annots, "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>",
                             "<< /Type /Annot /Subtype /Widget /Rect [0 0 1 1] >>",
                             "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] >>"}));
  // The handle is copied out before the document is moved into the result.
  QPDFObjectHandle page = pdf.pages[0];
  return {std::move(pdf), page};
}

std::vector<std::string> subtypes(QPDFObjectHandle page) {
  std::vector<std::string> names;
  for (QPDFObjectHandle annot : page.getKey("/Annots").aitems()) {
    // A reference to an object that does not exist resolves to null, which has no /Subtype to
    // read, so it is shown as "?".
    names.push_back(annot.isDictionary() ? annot.getKey("/Subtype").getName() : "?");
  }
  return names;
}

TEST(PdfLinkRewrite, ReplaceKeepsEveryAnnotationButLinksInOrderThenAddsTheNewOnes) {
  auto doc = annotated_page();
  const LinkOut out{PageTarget{1}, 0, 0, 0, 0};
  // The corners are given the wrong way round, to show that /Rect is put in order.
  const std::vector<PageLink> links{{&out, {30, 40, 10, 20}}};
  lv_pdf::links::rewrite(*doc.pdf.pdf, doc.page, doc.pdf.pages, links, Mode::replace);

  QPDFObjectHandle annots = doc.page.getKey("/Annots");
  ASSERT_TRUE(annots.isArray());
  // The page held the reference 3 0 R; it now has an array of its own.
  EXPECT_FALSE(annots.isIndirect());
  // Both the link written inline and the one behind 6 0 R are gone, so references are followed to
  // find the subtype.
  EXPECT_EQ(subtypes(doc.page), (std::vector<std::string>{"/Text", "/Widget", "?", "/Link"}));
  EXPECT_EQ(annots.getArrayItem(2).getObjGen(), QPDFObjGen(99, 0));  // kept as the reference it was

  QPDFObjectHandle link = annots.getArrayItem(3);
  EXPECT_TRUE(link.isIndirect());
  EXPECT_EQ(link.getKey("/Type").getName(), "/Annot");
  EXPECT_EQ(link.getKey("/Rect").unparse(), "[ 10 20 30 40 ]");  // the smaller values first
  EXPECT_EQ(link.getKey("/Border").unparse(), "[ 0 0 0 ]");
  // The flag value 4 is Print, without which a viewer leaves the annotation out on paper.
  EXPECT_EQ(link.getKey("/F").getIntValue(), 4);
  EXPECT_EQ(link.getKey("/P").getObjGen(), doc.page.getObjGen());
  EXPECT_EQ(link.getKey("/Dest").getArrayItem(0).getObjGen(), doc.pdf.pages[1].getObjGen());
  EXPECT_EQ(link.getKey("/Dest").getArrayItem(1).getName(), "/Fit");
  // A page target is written as /Dest and a web address as an /A action; an annotation may not
  // have both.
  EXPECT_FALSE(link.hasKey("/A"));
}

TEST(PdfLinkRewrite, ReplaceWithNothingLeftRemovesAnnots) {
  // One link is inline and one is a reference; with both removed, the key itself goes instead of
  // leaving an empty array.
  auto doc = annotated_page("[<< /Subtype /Link >> 6 0 R]");
  lv_pdf::links::rewrite(*doc.pdf.pdf, doc.page, doc.pdf.pages, {}, Mode::replace);
  EXPECT_FALSE(doc.page.hasKey("/Annots"));
}

TEST(PdfLinkRewrite, AnAnnotsThatIsNoArrayIsReadAsEmpty) {
  // The value is a lone link dictionary where an array belongs; it is not taken as an annotation,
  // so only the new link remains.
  auto doc = annotated_page("<< /Subtype /Link >>");
  const LinkOut out{UriTarget{"mailto:a@b.c"}, 0, 0, 0, 0};
  lv_pdf::links::rewrite(*doc.pdf.pdf, doc.page, doc.pdf.pages, std::vector<PageLink>{{&out, {0, 0, 1, 1}}},
                         Mode::replace);
  EXPECT_EQ(subtypes(doc.page), (std::vector<std::string>{"/Link"}));
}

TEST(PdfLinkRewrite, AddModeIgnoresTheOldAnnotsAndSkipsWhatCannotBeWritten) {
  auto doc = annotated_page();
  const std::vector<LinkOut> outs{{UriTarget{"HTTPS://Example.org/A B"}, 0, 0, 0, 0},
                                  {UriTarget{"ftp://example.org"}, 0, 0, 0, 0},
                                  {PageTarget{2}, 0, 0, 0, 0},  // the document has two pages
                                  {PageTarget{0}, 0, 0, 0, 0},
                                  {PageTarget{0}, 0, 0, 0, 0}};
  const double inf = INFINITY;
  // Only the first and fourth can be written: the second has a scheme that is refused, page index
  // 2 is past the last index 1, and the last box is infinite.
  const std::vector<PageLink> links{{&outs[0], {1, 2, 3, 4}},
                                    {&outs[1], {1, 2, 3, 4}},
                                    {&outs[2], {1, 2, 3, 4}},
                                    {&outs[3], {1, 2, 3, 4}},
                                    {&outs[4], {inf, inf, -inf, -inf}}};
  lv_pdf::links::rewrite(*doc.pdf.pdf, doc.page, doc.pdf.pages, links, Mode::add);

  QPDFObjectHandle annots = doc.page.getKey("/Annots");
  // None of the five old entries is carried over, not even the text annotation and the widget that
  // replace mode keeps.
  ASSERT_EQ(annots.getArrayNItems(), 2);
  QPDFObjectHandle action = annots.getArrayItem(0).getKey("/A");
  EXPECT_EQ(action.getKey("/S").getName(), "/URI");
  // The address is stored as given, with its capitals and its space.
  EXPECT_EQ(action.getKey("/URI").getStringValue(), "HTTPS://Example.org/A B");
  EXPECT_EQ(annots.getArrayItem(1).getKey("/Dest").getArrayItem(0).getObjGen(), doc.page.getObjGen());
}

}  // namespace
