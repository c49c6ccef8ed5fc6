/*
 * Checks what write_edited does to whole files: what the output keeps and drops, what stays on
 * disk after a failure, and which error comes back. Each test works in its own scratch directory,
 * writes small documents there and calls write_edited. Success is then judged by reopening or
 * searching the output, and failure by the error's kind or text. Several tests finish by comparing
 * the directory's file names with the expected set, which exposes a temporary file left behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "content.hpp"
#include "lv_pdf/edit.hpp"
#include "lv_test/child_run.hpp"
#include "lv_test/scratch_dir.hpp"
#include "pdf_files.hpp"

namespace {

using lv_pdf::PageEdit;
using lv_pdf_test::marked_overlay;
using lv_pdf_test::read_file;
using lv_pdf_test::write_file;

constexpr const char* kProtected = "this PDF is protected by a password; it cannot be changed";

// Lists one level only. Hidden files are included and a symbolic link counts under its own name,
// so a stray dot file shows up too. The set makes the directory's order irrelevant.
std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// The pages share one content stream, object 3, so an edit that changed the stream in place would
// show on its neighbours. The stream ends in a comment without a line break, so an operator added
// straight after it would be swallowed.
std::string three_pages() {
  return lv_pdf_test::document({"/Contents 3 0 R", "/Contents 3 0 R", "/Contents 3 0 R"},
                               {lv_pdf_test::stream("0 0 m % the old drawing")});
}

TEST(PdfWriteEdited, NoEditsRewritesTheDocumentWithoutWhatNothingReaches) {
  lv_test::ScratchDir dir;
  write_file(dir / "in.pdf", lv_pdf_test::document({""}, {"(nothing refers to me)"}));
  const auto counters = lv_pdf::write_edited(dir / "in.pdf", {}, dir / "out.pdf");
  ASSERT_TRUE(counters);
  EXPECT_EQ(*counters, lv_pdf::TextCounters{});
  EXPECT_EQ(lv_pdf_test::qpdf_check(dir / "out.pdf").exit_code, 0);
  EXPECT_EQ(read_file(dir / "out.pdf").find("nothing refers to me"), std::string::npos);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"in.pdf", "out.pdf"}));
}

TEST(PdfWriteEdited, ReplacedContentIsDroppedAndPagesSharingItKeepIt) {
  lv_test::ScratchDir dir;
  write_file(dir / "in.pdf", three_pages());
  ASSERT_TRUE(
      lv_pdf::write_edited(dir / "in.pdf", {{0, marked_overlay(2, 2, 1), std::nullopt}}, dir / "out.pdf"));
  auto out = lv_pdf_test::open_file(dir / "out.pdf");
  // The 28 characters are "q" and a line break (2), the old content (23), a line break that ends
  // its comment (1), and "Q" with a line break (2). What draws the overlay comes after them.
  EXPECT_EQ(lv_pdf::page_content(out.pages[0]).substr(0, 28), "q\n0 0 m % the old drawing\nQ\n");
  EXPECT_EQ(lv_pdf::page_content(out.pages[1]), "0 0 m % the old drawing");

  // The page's link, and the array that held it, are no longer reachable once the links are replaced.
  write_file(dir / "linked.pdf",
             lv_pdf_test::document({"/Annots 3 0 R"}, {"[4 0 R]", "<< /Subtype /Link /Contents (gone) >>"}));
  // An empty list means that the page ends up with no links. Passing std::nullopt instead would
  // keep the old one, and "(gone)" with it.
  ASSERT_TRUE(lv_pdf::write_edited(dir / "linked.pdf",
                                   {{0, marked_overlay(2, 2, 0), std::vector<lv_pdf::links::LinkOut>{}}},
                                   dir / "linked-out.pdf"));
  EXPECT_EQ(read_file(dir / "linked-out.pdf").find("(gone)"), std::string::npos);
  // The array "[4 0 R]" holds no text to search for, so the object count is what shows that it
  // went too.
  EXPECT_EQ(lv_pdf_test::open_file(dir / "linked-out.pdf").pdf->getObjectCount(), 4u);
}

TEST(PdfWriteEdited, AFailureOnALaterPageWritesNothing) {
  lv_test::ScratchDir dir;
  write_file(dir / "in.pdf", three_pages());
  write_file(dir / "out.pdf", "what the user had");
  // The first edit is valid, so the failure comes from the second: index 3 is past the last page,
  // index 2. The message counts pages from 1 and so names page 4.
  const std::vector<PageEdit> edits{{0, marked_overlay(2, 2, 1), std::nullopt},
                                    {3, marked_overlay(2, 2, 1), std::nullopt}};
  const auto failed = lv_pdf::write_edited(dir / "in.pdf", edits, dir / "out.pdf");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "page 4 does not exist");
  // The old output must survive byte for byte, which rules out opening it for writing before the
  // edits are known to succeed.
  EXPECT_EQ(read_file(dir / "out.pdf"), "what the user had");
  EXPECT_EQ(read_file(dir / "in.pdf"), three_pages());
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"in.pdf", "out.pdf"}));
}

TEST(PdfWriteEdited, TheOutputMayBeTheSource) {
  lv_test::ScratchDir dir;
  write_file(dir / "doc.pdf", three_pages());
  // Source and output are the same path, so the source has to stay readable until the new document
  // is complete.
  ASSERT_TRUE(
      lv_pdf::write_edited(dir / "doc.pdf", {{2, marked_overlay(2, 2, 1), std::nullopt}}, dir / "doc.pdf"));
  auto out = lv_pdf_test::open_file(dir / "doc.pdf");
  ASSERT_EQ(out.pages.size(), 3u);
  EXPECT_TRUE(out.pages[2].getKey("/Resources").getKey("/XObject").hasKey("/LvrAnnot"));
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"doc.pdf"});
}

// The temporary file is named for this write alone: a file of the same kind left by another write, or a
// link planted where a fixed name would be, is neither used nor removed.
TEST(PdfWriteEdited, TheTemporaryFileIsNeverAnotherOnesFile) {
  lv_test::ScratchDir dir;
  write_file(dir / "in.pdf", three_pages());
  write_file(dir / "kept", "someone else's");
  write_file(dir / "out.pdf.lvr-tmp", "another write's");
  // Writing through this link would change "kept", and replacing or removing the link would change
  // the set of names, so the checks below catch both.
  std::filesystem::create_symlink(dir / "kept", dir / ".out.pdf.lvr-tmp");
  ASSERT_TRUE(lv_pdf::write_edited(dir / "in.pdf", {}, dir / "out.pdf"));
  EXPECT_EQ(read_file(dir / "kept"), "someone else's");
  EXPECT_EQ(read_file(dir / "out.pdf.lvr-tmp"), "another write's");
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"in.pdf", "kept", "out.pdf", "out.pdf.lvr-tmp", ".out.pdf.lvr-tmp"}));
}

TEST(PdfWriteEdited, AnOutputThatCannotBeWrittenIsAnIoErrorAndLeavesNothing) {
  lv_test::ScratchDir dir;
  write_file(dir / "in.pdf", three_pages());
  const auto missing_folder = lv_pdf::write_edited(dir / "in.pdf", {}, dir / "no-such-folder" / "out.pdf");
  ASSERT_FALSE(missing_folder);
  EXPECT_EQ(missing_folder.error().text(), "io: No such file or directory");

  // The folder exists but a file cannot take its place. It must also still be empty afterwards,
  // with no temporary file dropped inside.
  std::filesystem::create_directory(dir / "a-folder");
  const auto onto_folder = lv_pdf::write_edited(dir / "in.pdf", {}, dir / "a-folder");
  ASSERT_FALSE(onto_folder);
  EXPECT_EQ(onto_folder.error().kind, lv_pdf::PdfError::Kind::io);

  // The explicit length keeps the zero byte in the path. A system call would stop reading there
  // and create "out", which the list of names below would reveal.
  const auto nul =
      lv_pdf::write_edited(dir / "in.pdf", {}, dir.path().string() + std::string("/out\0.pdf", 8));
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error().kind, lv_pdf::PdfError::Kind::io);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"in.pdf", "a-folder"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "a-folder"));
}

TEST(PdfWriteEdited, ASourceThatIsNoReadablePdfIsAPdfError) {
  lv_test::ScratchDir dir;
  // Opening a pipe for reading normally waits for a writer, and there is none here, so a missing
  // check for a regular file could hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((dir / "pipe.pdf").c_str(), 0600), 0);
  write_file(dir / "text.pdf", "not a PDF at all");
  const struct {
    std::string name;
    std::string text;
  } cases[] = {
      {"missing.pdf", "pdf: No such file or directory"},
      {"pipe.pdf", "pdf: not a regular file"},
  };
  for (const auto& c : cases) {
    const auto failed = lv_pdf::write_edited(dir / c.name, {}, dir / "out.pdf");
    ASSERT_FALSE(failed) << c.name;
    EXPECT_EQ(failed.error().text(), c.text);
  }
  const auto garbage = lv_pdf::write_edited(dir / "text.pdf", {}, dir / "out.pdf");
  ASSERT_FALSE(garbage);
  // Only the kind is compared, not the wording, unlike the two cases above.
  EXPECT_EQ(garbage.error().kind, lv_pdf::PdfError::Kind::pdf);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
}

TEST(PdfWriteEdited, AProtectedDocumentIsRefusedWhetherItOpensOrNot) {
  lv_test::ScratchDir dir;
  const std::filesystem::path needs_password = LV_FIXTURES_DIR "/pdf/libreoffice-writer-password.pdf";
  // Opens without a password, but its owner restricts changes.
  write_file(dir / "plain.pdf", three_pages());
  const auto encrypted = lv_test::run_child({LV_QPDF_PROGRAM, "--encrypt", "", "owner", "256", "--",
                                             (dir / "plain.pdf").string(), (dir / "owner.pdf").string()},
                                            std::chrono::seconds(30));
  // Without this stop, a failed qpdf run would leave no owner.pdf, and the loop would report a
  // missing file rather than a protected one.
  ASSERT_EQ(encrypted.exit_code, 0);
  // The fixture is used where it lies, not as a copy, so its bytes are taken beforehand to show
  // that the refused edit left it alone.
  const std::string needs_password_bytes = read_file(needs_password);
  for (const auto& source : {needs_password, dir / "owner.pdf"}) {
    const auto failed =
        lv_pdf::write_edited(source, {{0, marked_overlay(2, 2, 1), std::nullopt}}, dir / "out.pdf");
    ASSERT_FALSE(failed) << source;
    EXPECT_EQ(failed.error().text(), kProtected);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
  }
  EXPECT_EQ(read_file(needs_password), needs_password_bytes);
}

}  // namespace
