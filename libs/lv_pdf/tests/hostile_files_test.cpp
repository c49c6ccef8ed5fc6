#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lv_pdf/edit.hpp"
#include "lv_test/child_run.hpp"
#include "lv_test/scratch_dir.hpp"
#include "pdf_files.hpp"

namespace {

using lv_pdf::PageEdit;
using lv_pdf_test::marked_overlay;
using lv_pdf_test::read_file;
using lv_pdf_test::write_file;

void expect_clean(const std::filesystem::path& path) {
  const auto check = lv_pdf_test::qpdf_check(path);
  EXPECT_EQ(check.exit_code, 0) << check.report;
}

std::size_t warnings(const std::string& report) {
  std::size_t count = 0;
  for (std::size_t at = report.find("WARNING"); at != std::string::npos; at = report.find("WARNING", at + 1))
    ++count;
  return count;
}

// A /Kids array that leads back to its own node, and a page listed twice: the object model finds the loop
// and names it.
TEST(PdfHostileFiles, APageTreeWithALoopIsRefusedQuickly) {
  lv_test::ScratchDir dir;
  const std::string source = lv_pdf_test::assemble({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 2 0 R 4 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 50 50] >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 3 0 R] /Count 2 >>",
  });
  write_file(dir / "in.pdf", source);
  const auto result =
      lv_pdf::write_edited(dir / "in.pdf", {{0, marked_overlay(50, 50, 5), std::nullopt}}, dir / "out.pdf");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, lv_pdf::PdfError::Kind::pdf);
  EXPECT_NE(result.error().text().find("Loop detected in /Pages structure"), std::string::npos)
      << result.error().text();
  EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
  EXPECT_EQ(read_file(dir / "in.pdf"), source);
}

// Each page object costs the object model some memory; a huge page count must still be written in a few
// seconds and well within the memory of a desktop.
TEST(PdfHostileFiles, OneHundredThousandPages) {
  constexpr std::size_t kPages = 100'000;
  constexpr auto kTimeAllowed = std::chrono::seconds(60);
  std::vector<std::string> pages(kPages, "/Contents 3 0 R");
  lv_test::ScratchDir dir;
  write_file(dir / "in.pdf", lv_pdf_test::document(pages, {lv_pdf_test::stream("0 0 m")}));
  const auto run = lv_test::run_child(
      {LV_PDF_WRITE_PROBE, (dir / "in.pdf").string(), (dir / "out.pdf").string(), std::to_string(kPages)},
      kTimeAllowed);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  if (!lv_test::under_sanitizer()) {
    EXPECT_LE(run.peak_rss_bytes, 512 * lv_test::kMiB);  // about 170 MiB here
  }

  auto out = lv_pdf_test::open_file(dir / "out.pdf");
  ASSERT_EQ(out.pages.size(), kPages);
  EXPECT_TRUE(out.pages.back().getKey("/Resources").getKey("/XObject").hasKey("/LvrAnnot"));
  EXPECT_FALSE(out.pages[kPages - 2].hasKey("/Resources"));
}

TEST(PdfHostileFiles, DegenerateBoxesAndOddAnnotsGiveAValidDocument) {
  lv_test::ScratchDir dir;
  write_file(dir / "in.pdf", lv_pdf_test::document({"/MediaBox [0 0 0 0] /Annots 7",
                                                    "/MediaBox [10 10 10 500] /Annots (links) /Rotate 90",
                                                    "/MediaBox [300 400 0 0] /Annots << /Subtype /Link >>"}));
  const std::vector<lv_pdf::links::LinkOut> links{
      {lv_pdf::links::UriTarget{"http://example.org"}, 1, 1, 5, 5}};
  const std::vector<PageEdit> edits{{0, marked_overlay(10, 10, 5), links},
                                    {1, lv_pdf::Raster{lv_pdf_test::marked_jpeg(1, 1, 0), 1, 1, 1}, links},
                                    {2, marked_overlay(300, 400, 5), links}};
  ASSERT_TRUE(lv_pdf::write_edited(dir / "in.pdf", edits, dir / "out.pdf"));
  expect_clean(dir / "out.pdf");
  auto out = lv_pdf_test::open_file(dir / "out.pdf");
  // A box of no area gives every link a box of no area, written as any other; a reversed box is read the
  // right way round.
  EXPECT_EQ(out.pages[0].getKey("/Annots").getArrayNItems(), 1);
  EXPECT_EQ(out.pages[2].getKey("/Annots").getArrayItem(0).getKey("/Rect").unparse(), "[ 1 394 6 399 ]");
}

// Files whose cross-reference data is wrong or whose streams are damaged are repaired as they are read.
TEST(PdfHostileFiles, DamagedFilesAreRepairedAndWrittenWhole) {
  for (const char* name : {"bad3.pdf", "damaged-stream.pdf"}) {
    lv_test::ScratchDir dir;
    const std::filesystem::path source = std::filesystem::path(LV_FIXTURES_DIR) / "pdf" / name;
    const std::string before = read_file(source);
    auto pages = lv_pdf_test::open_file(source).pages.size();
    std::vector<PageEdit> edits;
    for (std::size_t i = 0; i < pages; ++i) edits.push_back({i, marked_overlay(61, 79, 5), std::nullopt});
    ASSERT_TRUE(lv_pdf::write_edited(source, edits, dir / "out.pdf")) << name;
    // What the writer copies unchanged, a damaged picture, stays as damaged as it was; nothing else may be.
    const auto check = lv_pdf_test::qpdf_check(dir / "out.pdf");
    EXPECT_TRUE(check.exit_code == 0 || check.exit_code == 3) << check.report;
    EXPECT_LE(warnings(check.report), warnings(lv_pdf_test::qpdf_check(source).report)) << check.report;
    EXPECT_EQ(lv_pdf_test::open_file(dir / "out.pdf").pages.size(), pages) << name;
    EXPECT_TRUE(lv_pdf_test::is_red(lv_pdf_test::render(dir / "out.pdf").at(0).at(1, 1))) << name;
    EXPECT_EQ(read_file(source), before);
  }
}

}  // namespace
