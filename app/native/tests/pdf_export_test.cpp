// The PDF export: how a page request is read, which pages are written and how, and that a failure
// anywhere leaves the output as it was. The written files are checked by qpdf and poppler as well.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lv_base/json_read.hpp"
#include "lv_test/scratch_dir.hpp"
#include "pdf/export_pdf.hpp"
#include "pdf/page_spec.hpp"
#include "pdf_files.hpp"
#include "pictures_in_store.hpp"
#include "test_files.hpp"

namespace lv_app_lib::pdf {
namespace {

namespace fs = std::filesystem;
using lv_annotate::model::Annotation;

// Throws on malformed JSON, so a slip in a test's own literal ends the test with an exception and
// is never mistaken for a verdict of the page reader.
lv_base::json::Json parse(const std::string& text) {
  auto parsed = lv_base::json::parse_strict(text);
  if (!parsed) throw std::runtime_error(parsed.error().message);
  return std::move(*parsed);
}

// The reader's verdict: "" when the page reads, else its message.
std::string read_error(const std::string& page_json) {
  // A fresh page for each call keeps one case's fields from carrying over into the next.
  PdfPageSpec page;
  auto status = read_json(parse(page_json), page);
  return status ? "" : status.error().message;
}

// Reads a whole request, which is an array of pages, and throws if one is refused. Tests that
// expect a refusal go through read_error instead, which hands the message back.
std::vector<PdfPageSpec> pages(const std::string& json) {
  std::vector<PdfPageSpec> out;
  auto status = lv_base::json::read_json(parse(json), out);
  if (!status) throw std::runtime_error(status.error().message);
  return out;
}

TEST(PdfPageSpecReading, TakesItsFormsAndRefusesTheRest) {
  // A line edit in its array form with 8 of its 11 elements, which is enough to read. Further down
  // its closing bracket is cut off and four elements are appended, giving 12, one more than
  // allowed.
  const std::string line = R"(["new","old",[0,0,10,10],8,0,10,[0,0,0,255],[255,255,255,255]])";
  // An empty error means that the page must read. The accepted rows show that a page array may
  // stop after its fifth element and that docId, crop and links may be null, while edits may be
  // left out but not null. Numbers are judged by their written kind: 2.0 and 2e0 are refused
  // although they are whole, and the message shows the parsed value, so 1e3 appears as 1000.0.
  const struct {
    std::string json;
    std::string error;
  } cases[] = {
      {R"({"index":0,"path":"p.png","annotations":[]})", ""},
      {R"({"index":0,"path":"p.png","annotations":[],"docId":null,"crop":null,"links":null,"other":1})", ""},
      {R"([0,"p.png",null,[],null])", ""},
      {R"([0,"p.png",null,[],null,[)" + line + R"(],[]])", ""},
      {R"([0,"p.png",null,[]])", "invalid length 4, expected struct PdfPageSpec with 7 elements"},
      {R"([0,"p.png",null,[],null,[],[],1])", "invalid length 8, expected fewer elements in array"},
      {R"({"index":0,"path":"p.png","annotations":[],"edits":null})",
       "invalid type: null, expected a sequence"},
      {R"({"index":1.5,"path":"p.png","annotations":[]})",
       "invalid type: floating point `1.5`, expected u64"},
      {R"({"index":2.0,"path":"p.png","annotations":[]})",
       "invalid type: floating point `2.0`, expected u64"},
      {R"({"index":2e0,"path":"p.png","annotations":[]})",
       "invalid type: floating point `2.0`, expected u64"},
      {R"({"index":-1,"path":"p.png","annotations":[]})", "invalid value: integer `-1`, expected u64"},
      {R"({"index":0,"path":"p.png","docId":1e3,"annotations":[]})",
       "invalid type: floating point `1000.0`, expected u64"},
      {R"({"path":"p.png","annotations":[]})", "missing field `index`"},
      {R"({"Index":0,"path":"p.png"})", "missing field `index`"},
      {R"({"index":0,"path":"p.png","annotations":[],"edits":[["a","b",[0,0,1,1],1,1,1,[0,0,0,0]]]})",
       "invalid length 7, expected struct PdfLineEdit with 11 elements"},
      {R"({"index":0,"path":"p.png","annotations":[],"edits":[)" + line.substr(0, line.size() - 1) +
           R"(,true,false,0.5,1]]})",
       "invalid length 12, expected fewer elements in array"},
      {R"({"index":0,"path":"p.png","annotations":[],"links":[[[0,0,1,1],"https://a.example",1,2]]})",
       "invalid length 4, expected fewer elements in array"},
      {R"({"index":0,"path":"p.png","annotations":[],"links":[{"box":[0,0,1,1],"page":1.0}]})",
       "invalid type: floating point `1.0`, expected u64"},
      {R"({"index":0,"path":"p.png","annotations":[],"links":[{"url":"https://a.example"}]})",
       "missing field `box`"},
  };
  // The JSON is printed with a failure because the loop would not otherwise tell which row broke.
  for (const auto& c : cases) EXPECT_EQ(read_error(c.json), c.error) << c.json;
}

TEST(PdfPageSpecReading, FillsEveryFieldInItsPlace) {
  // One link is written as an object and the other as an array, so both forms are read within one
  // list. The array form keeps null in the place of the address, which is how a link with only a
  // page is told apart.
  const auto read = pages(R"([[3,"p.png",7,[],[1,2,3,4],
      [["new","old",[0,0,10,10],8,1,10,[1,2,3,4],[5,6,7,8],true,true,0.5]],
      [{"box":[1,1,2,2],"url":"https://a.example"},[[0,0,1,1],null,4]]]])");
  ASSERT_EQ(read.size(), 1u);
  const PdfPageSpec& page = read[0];
  EXPECT_EQ(page.index, 3u);
  EXPECT_EQ(page.doc_id, 7u);
  EXPECT_EQ(page.crop, (lv_annotate::model::Rect{1, 2, 3, 4}));
  ASSERT_EQ(page.edits.size(), 1u);
  EXPECT_TRUE(page.edits[0].bold && page.edits[0].italic);
  EXPECT_EQ(page.edits[0].tracking, 0.5);
  EXPECT_EQ(page.edits[0].paper, (lv_annotate::model::Color{5, 6, 7, 8}));
  // The list is tested before its size, since links is optional and reading through an absent one
  // would be undefined.
  ASSERT_TRUE(page.links && page.links->size() == 2);
  EXPECT_EQ((*page.links)[1].page, 4u);
  EXPECT_FALSE((*page.links)[1].url);
}

TEST(PdfPageSpec, OnlyAPageWithNothingToWriteIsUnchanged) {
  // Five elements with null for document and crop, no annotations, and neither edits nor links:
  // the least a page can say, and the one form here that counts as unchanged.
  EXPECT_TRUE(pages(R"([[0,"p.png",null,[],null]])")[0].unchanged());
  // Each row departs from the unchanged page by a single kind of change: a links list that is
  // present though empty, a document id, or a crop.
  for (const char* changed : {R"([0,"p.png",null,[],null,[],[]])", R"([0,"p.png",1,[],null])",
                              R"([0,"p.png",null,[],[0,0,1,1]])"}) {
    EXPECT_FALSE(pages(std::string("[") + changed + "]")[0].unchanged()) << changed;
  }
}

TEST(PdfLineEditBaking, PutsPaperThenTextWithTheirIds) {
  // The alphas 0 and 9 are deliberately not opaque: the baked colours below must come out with 255
  // all the same, or the old line would show through the paper.
  PdfLineEdit edit{.text = "Hello",
                   .original = "Hallo",
                   .box = {10, 80, 50, 25},
                   .baseline = 100,
                   .x = 12,
                   .size = 20,
                   .color = {1, 2, 3, 0},
                   .paper = {250, 240, 230, 9},
                   .bold = true,
                   .italic = true,
                   .tracking = 2};
  // The argument is the line's number on its page and ends up in both ids, which keeps the
  // annotations of several edits distinct. Paper comes first because the later annotation is drawn
  // over the earlier one.
  const auto baked = edit.baked(2);
  ASSERT_EQ(baked.size(), 2u);
  const auto& paper = std::get<Annotation::Rect>(baked[0].kind);
  EXPECT_EQ(paper.id, "pdf-line-2-paper");
  EXPECT_EQ(paper.bounds, edit.box);
  EXPECT_EQ(paper.fill, (lv_annotate::model::Color{250, 240, 230, 255}));
  EXPECT_FALSE(paper.stroke);
  EXPECT_EQ(paper.outline, (lv_annotate::model::Color{255, 255, 255, 0}));
  const auto& text = std::get<Annotation::Text>(baked[1].kind);
  EXPECT_EQ(text.id, "pdf-line-2-text");
  // The text is placed by its top and not by its baseline: 100 less 16, which is 0.8 of the size
  // 20, gives 84. The x of 12 comes from the edit's own x, not from the box, which starts at 10.
  EXPECT_EQ(text.position, (lv_annotate::model::Point{12, 84}));
  EXPECT_EQ(text.color, (lv_annotate::model::Color{1, 2, 3, 255}));
  EXPECT_EQ(text.size, 20);

  // Blank covers more than ASCII spaces: the last string holds a tab, a no-break space and an em
  // space. Such an edit still bakes its paper, so the old line is covered and nothing is put in
  // its place.
  for (const char* blank : {"   ", "", "\t\u00a0\u2003"}) {
    edit.text = blank;
    const auto only_paper = edit.baked(2);
    ASSERT_EQ(only_paper.size(), 1u) << blank;
    EXPECT_EQ(only_paper[0].id(), "pdf-line-2-paper");
  }
}

TEST(PdfLineEditForTheWriter, CopiesEveryFieldAndDropsTheAlphas) {
  // The values after the box all differ from one another, so a field copied from its neighbour
  // would show. The colours carry alphas of 40 and 80, which have no place in the three-byte
  // colours of the writer.
  const PdfLineEdit edit{.text = "Bye",
                         .original = "Hello",
                         .box = {1, 2, 3, 4},
                         .baseline = 5,
                         .x = 6,
                         .size = 7,
                         .color = {10, 20, 30, 40},
                         .paper = {50, 60, 70, 80},
                         .bold = true,
                         .italic = false,
                         .tracking = 0.25};
  const lv_pdf::text::LineEdit line = edit.line_edit();
  EXPECT_EQ(line.text, "Bye");
  EXPECT_EQ(line.original, "Hello");
  EXPECT_EQ(line.box.x + line.box.y + line.box.width + line.box.height, 10);
  EXPECT_EQ(line.box.height, 4);
  EXPECT_EQ(line.baseline, 5);
  EXPECT_EQ(line.x, 6);
  EXPECT_EQ(line.size, 7);
  EXPECT_EQ(line.tracking, 0.25);
  EXPECT_TRUE(line.bold);
  EXPECT_FALSE(line.italic);
  EXPECT_EQ(line.color, (std::array<std::uint8_t, 3>{10, 20, 30}));
  EXPECT_EQ(line.paper, (std::array<std::uint8_t, 3>{50, 60, 70}));
}

TEST(PdfLinkOuts, FallBackFromARefusedAddressToThePageAndShiftByTheCut) {
  // No list at all stays no list, which is different from an empty one: it leaves the page's links
  // alone.
  EXPECT_FALSE(link_outs(std::nullopt, 0, 0));
  const std::vector<PdfLinkSpec> links{
      {{50, 60, 100, 20}, "https://a.example", std::nullopt},
      {{1, 1, 1, 1}, "HTTPS://A.EXAMPLE", 3},
      {{1, 1, 1, 1}, "HTTPS://A.EXAMPLE", std::nullopt},
      {{1, 1, 1, 1}, std::nullopt, std::nullopt},
  };
  // Four links go in and two come out. The first keeps its address, the second has its upper-case
  // address refused and falls back to page 3, the third has no page to fall back to, and the
  // fourth has no target at all. The cut's corner (40, 30) is taken from each box, so (50, 60)
  // becomes (10, 30) while the size stays.
  const auto out = link_outs(links, 40, 30);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), 2u);
  EXPECT_EQ(std::get<lv_pdf::links::UriTarget>((*out)[0].target).url, "https://a.example");
  EXPECT_EQ((*out)[0].bounds.x, 10);
  EXPECT_EQ((*out)[0].bounds.y, 30);
  EXPECT_EQ((*out)[0].bounds.width, 100);
  EXPECT_EQ(std::get<lv_pdf::links::PageTarget>((*out)[1].target).index, 3u);
  // Every link dropped still replaces the page's links: with none.
  const auto none = link_outs(std::vector<PdfLinkSpec>{{{1, 1, 1, 1}, std::nullopt, std::nullopt}}, 0, 0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

// Two pages of 200 x 100 points, the first with a link to an address, and a page picture of 200 x 100
// pixels for each (one pixel per point).
class PdfExport : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the paths already point into the scratch
  // directory when the files are written.
  PdfExport() : state(1u << 30) {
    lv_pdf_test::write_file(
        source, lv_pdf_test::document(
                    {"/MediaBox [0 0 200 100] /Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] "
                     "/A << /S /URI /URI (https://old.example) >> >>]",
                     "/MediaBox [0 0 200 100]"}));
    testing::write_file(picture, testing::png_bytes(200, 100, testing::gradient_rgba(200, 100)));
  }

  // Takes the request as JSON, so every export here also passes through the page reader. The
  // output path is fixed, and a successful run replaces what the one before it wrote.
  std::expected<PdfSaveNotes, CmdError> run(const std::string& json) {
    return export_pdf_impl(state, source.native(), pages(json), out.native());
  }
  // Writes the array form with null for the document id. The rest begins at the annotations, and
  // its default of no annotations and no crop makes an unchanged page. The path goes in unescaped,
  // so it must hold no quote or backslash.
  std::string page(int index, const std::string& rest = R"([],null)") const {
    return "[" + std::to_string(index) + ",\"" + picture.native() + "\",null," + rest + "]";
  }
  // Whether the page of the written file shows a JPEG picture: the mark of a page made a raster.
  bool shows_jpeg(std::size_t index) const {
    // The file is opened anew from disk, so the answer concerns what was written and not anything
    // held in memory.
    auto opened = lv_pdf_test::open_file(out);
    auto xobjects = opened.pages.at(index).getKey("/Resources").getKey("/XObject");
    // A page without an XObject dictionary draws no picture object, so it cannot be a raster.
    if (!xobjects.isDictionary()) return false;
    for (auto& [name, object] : xobjects.ditems()) {
      // Searching the printed form finds the filter both as a single name and inside an array of
      // filters.
      if (object.getDict().getKey("/Filter").unparse().find("/DCTDecode") != std::string::npos) return true;
    }
    return false;
  }
  // Expects two pages, so it suits only tests that keep the fixture's own document.
  void expect_readable_by_others() const {
    const auto check = lv_pdf_test::qpdf_check(out);
    EXPECT_EQ(check.exit_code, 0) << check.report;
    EXPECT_EQ(lv_pdf_test::render(out).size(), 2u);
  }

  // The directory must be declared before the paths, whose initialisers use it. Members are
  // destroyed in reverse order, so the state is gone before the directory is.
  lv_test::ScratchDir dir;
  fs::path source = dir / "in.pdf";
  fs::path picture = dir / "page.png";
  fs::path out = dir / "out.pdf";
  AppState state;
};

TEST_F(PdfExport, UnchangedPagesStillHaveTheDocumentWrittenWithNothingToNote) {
  auto notes = run("[" + page(0) + "," + page(1) + "]");
  ASSERT_TRUE(notes) << notes.error().message;
  EXPECT_EQ(*notes, PdfSaveNotes{});
  // The link of the first page must survive, which shows that the page was carried over with its
  // annotations.
  EXPECT_EQ(lv_pdf_test::qpdf_links(out)[0].size(), 1u);
  expect_readable_by_others();
}

TEST_F(PdfExport, AnEmptyLinksListIsAChangeThatRemovesThePagesLinks) {
  // The fields after the path and null id are annotations, crop, edits and links. Leaving off the
  // last one would keep the old link.
  auto notes = run("[" + page(0, "[],null,[],[]") + "]");
  ASSERT_TRUE(notes) << notes.error().message;
  EXPECT_TRUE(lv_pdf_test::qpdf_links(out)[0].empty());
  EXPECT_FALSE(shows_jpeg(0));
  expect_readable_by_others();
}

TEST_F(PdfExport, ARedactionOrAnOpenPictureMakesThePageARaster) {
  const std::string box = testing::red_box(5, 5, 20, 20);
  const std::string redaction = testing::solid_redaction(5, 5, 20, 20);
  const std::uint64_t doc = testing::store_picture(state, testing::gradient(100, 50));
  // The open-picture row must stay last: the loop picks it out by its place, and the check after
  // the loop reads the file that its run left behind.
  const struct {
    std::string rest;
    bool raster;
  } cases[] = {
      {"[" + box + "],null", false},
      {"[" + redaction + "],null", true},
      {"[],null", true},  // with the open picture below
  };
  for (const auto& c : cases) {
    std::string spec = page(0, c.rest);
    // The helper always writes null for the document id, so this row's page is spelled out by
    // hand.
    if (&c == &cases[2]) spec = "[0,\"" + picture.native() + "\"," + std::to_string(doc) + ",[],null]";
    auto notes = run("[" + spec + "]");
    ASSERT_TRUE(notes) << notes.error().message;
    EXPECT_EQ(shows_jpeg(0), c.raster) << spec;
    // The second page is not in the request and must stay as it was, whatever happens to the
    // first.
    EXPECT_FALSE(shows_jpeg(1));
    expect_readable_by_others();
  }
  // The open picture is half the page picture's size. The page's scale comes from the page picture (one
  // pixel a point), so the smaller picture makes a smaller page; scaled by its own width it would fill
  // the whole 200 x 100.
  auto opened = lv_pdf_test::open_file(out);
  EXPECT_EQ(opened.pages[0].getKey("/MediaBox").unparse(), "[ 0 0 100 50 ]");
}

// The annotations are laid over the page's own content, and only the part of the canvas they drew on
// is stored, found as the drawing finished.
TEST_F(PdfExport, AnOverlayShowsItsAnnotationsAndStoresOnlyWhereTheyDrew) {
  std::string far = testing::red_box(150, 60, 20, 20);
  // Gives the second box an id of its own. The five characters replaced are the three letters with
  // their quotes.
  far.replace(far.find("\"box\""), 5, "\"far\"");
  auto notes = run("[" + page(0, "[" + testing::red_box(5, 5, 20, 20) + "," + far + "],null") + "]");
  ASSERT_TRUE(notes) << notes.error().message;
  expect_readable_by_others();

  auto opened = lv_pdf_test::open_file(out);
  auto image = opened.pages[0].getKey("/Resources").getKey("/XObject").getKey("/LvrAnnot").getDict();
  // The boxes reach from 5 to 170 across and from 5 to 80 down, so a picture cut to them needs
  // about 165 x 75 of the 200 x 100 canvas.
  EXPECT_LT(image.getKey("/Width").getIntValue(), 200);
  EXPECT_LT(image.getKey("/Height").getIntValue(), 100);
  const auto shown = lv_pdf_test::render(out).at(0);
  // The first two points lie inside the boxes, which span 5 to 25 and 150 to 170 across. The third
  // lies between them, where the stored picture must let the blank page through.
  EXPECT_TRUE(lv_pdf_test::is_red(shown.at(15, 15)));
  EXPECT_TRUE(lv_pdf_test::is_red(shown.at(160, 70)));
  EXPECT_TRUE(lv_pdf_test::is_white(shown.at(100, 50)));
}

TEST_F(PdfExport, OnlyARasterPageWithLineEditsCountsAsFlattened) {
  const std::string line = R"(["new","old",[10,10,80,20],25,10,16,[0,0,0,255],[255,255,255,255]])";
  // Three edits on one page, so that a count of edits (3) can be told from a count of pages (1).
  const std::string edits = "[" + line + "," + line + "," + line + "]";
  auto raster = run("[" + page(0, "[" + testing::solid_redaction(150, 50, 20, 20) + "],null," + edits) + "]");
  ASSERT_TRUE(raster) << raster.error().message;
  EXPECT_EQ(raster->flattened_pages, 1u);
  // The second page is cropped as well, which shows that a crop together with edits does not
  // flatten a page.
  auto overlay = run("[" + page(0, "[],null," + edits) + "," + page(1, "[],[0,0,100,50]," + edits) + "]");
  ASSERT_TRUE(overlay) << overlay.error().message;
  EXPECT_EQ(overlay->flattened_pages, 0u);
  expect_readable_by_others();
}

TEST_F(PdfExport, ARasterCropMovesTheLinksIntoTheCutPicture) {
  // The expected rectangle counts upwards from the bottom, as PDF does. After the shift the box
  // runs from 10 to 10 + 20 = 30 across, its top is at 50 - 10 = 40 and its bottom at 40 - 10 =
  // 30.
  const std::string links = R"([{"box":[50,40,20,10],"url":"https://new.example"}])";
  auto notes =
      run("[" + page(0, "[" + testing::solid_redaction(60, 50, 5, 5) + "],[40,30,100,50],[]," + links) + "]");
  ASSERT_TRUE(notes) << notes.error().message;
  auto opened = lv_pdf_test::open_file(out);
  EXPECT_EQ(opened.pages[0].getKey("/MediaBox").unparse(), "[ 0 0 100 50 ]");
  const auto written = lv_pdf_test::qpdf_links(out);
  ASSERT_EQ(written[0].size(), 1u);
  // (50, 40) less the cut's corner (40, 30) is (10, 10) from the top-left of a 50-point-high page.
  EXPECT_EQ(written[0][0], "https://new.example [10,30,30,40]");
  expect_readable_by_others();
}

TEST_F(PdfExport, AnOverlayPagesLineEditsAreWrittenIntoItsText) {
  std::string widths;
  // One width for each code from 32 to 126, 95 in all, to agree with the FirstChar and LastChar of
  // the font below.
  for (int i = 32; i <= 126; ++i) widths += "500 ";
  // Replaces the fixture's two pages with a single one that has real text, since an edit can only
  // be written in place where the line exists.
  lv_pdf_test::write_file(
      source, lv_pdf_test::document(
                  {"/MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents 4 0 R"},
                  {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
                   "/FirstChar 32 /LastChar 126 /Widths [" +
                       widths + "] >>",
                   lv_pdf_test::stream("BT /F1 24 Tf 72 700 Td (Hello) Tj ET")}));
  // The page picture has to grow with the page to keep one pixel per point.
  testing::write_file(picture, testing::png_bytes(612, 792, testing::gradient_rgba(612, 792)));
  // Measured from the top, as the front end sends it: the text drawn at height 700 on a page of
  // 792 has its baseline at 792 - 700 = 92.
  const std::string line = R"(["Bye","Hello",[72,68,384,30],92,72,24,[0,0,0,255],[255,255,255,255]])";
  auto notes = run("[" + page(0, "[],null,[" + line + "]") + "]");
  ASSERT_TRUE(notes) << notes.error().message;
  EXPECT_EQ(*notes, PdfSaveNotes{});  // replaced in place, in the page's own font
  EXPECT_FALSE(shows_jpeg(0));
  const std::string text = lv_pdf_test::pdf_text(out, 1);
  EXPECT_NE(text.find("Bye"), std::string::npos) << text;
  // The old word must be gone from the extracted text, not merely hidden under the new one.
  EXPECT_EQ(text.find("Hello"), std::string::npos) << text;
  EXPECT_EQ(lv_pdf_test::qpdf_check(out).exit_code, 0);
}

TEST_F(PdfExport, AFailureOnALaterPageWritesNothing) {
  // An output from an earlier save, whose content must survive each failed run.
  testing::write_file(out, "earlier");
  // A page that can be written comes first, so the failure strikes after the export has valid work
  // in hand.
  const std::string good = page(0, "[" + testing::red_box(5, 5, 10, 10) + "],null");
  const fs::path lying = dir / "lying.png";
  // A PNG whose header promises a picture its data does not hold.
  std::string png = testing::png_bytes(200, 100, testing::gradient_rgba(200, 100));
  // Half the bytes keep the header, which stands at the start, but lose part of the pixel data.
  png.resize(png.size() / 2);
  testing::write_file(lying, png);
  // Each second page asks for a change, be it a crop, a redaction or a document id, so none passes
  // as unchanged. An empty message means that only the code is compared. Page indexes count from 0
  // but the message counts from 1, so index 7 is reported as page 8.
  const struct {
    std::string second;
    ErrorCode code;
    std::string message;
  } cases[] = {
      {"[1,\"" + lying.native() + "\",null,[],[0,0,5,5]]", ErrorCode::decode_failed, ""},
      {"[1,\"" + (dir / "none.png").native() + "\",null,[],[0,0,5,5]]", ErrorCode::not_found, ""},
      {page(1, "[" + testing::unverifiable_redaction() + "],null"), ErrorCode::redaction_failed,
       "a redaction could not be verified; nothing was written"},
      {page(1, "[" + testing::solid_redaction(1, 1, 5, 5) + "],[500,500,10,10]"), ErrorCode::invalid,
       "crop is empty or outside the image"},
      {"[1,\"" + picture.native() + "\",999,[],null]", ErrorCode::not_found, "io error: image is not open"},
      {page(7, "[],[0,0,5,5]"), ErrorCode::pdf, "page 8 does not exist"},
  };
  for (const auto& c : cases) {
    auto notes = run("[" + good + "," + c.second + "]");
    ASSERT_FALSE(notes) << c.second;
    EXPECT_EQ(notes.error().code, c.code) << c.second << ": " << notes.error().message;
    if (!c.message.empty()) {
      EXPECT_EQ(notes.error().message, c.message);
    }
    EXPECT_EQ(testing::read_file(out), "earlier");
  }
  // Looks through the whole directory once all the failures are done, since a leftover of any run
  // would still be there.
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().native().find("lvr-tmp"), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace lv_app_lib::pdf
