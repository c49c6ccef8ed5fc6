// The PDF view's commands as the front end calls them: the PDF's bytes, the page pictures it stores,
// and the edited document dragged out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "front_end_calls.hpp"
#include "lv_pdf/page_pictures.hpp"
#include "pdf/pdf_files.hpp"
#include "pdf_files.hpp"
#include "test_files.hpp"

namespace lv_app_lib {
namespace {

namespace fs = std::filesystem;
using testing::failure;

// Calls the PDF commands by name, as the front end does, and checks both the replies and the files
// left on disk. The fixture points XDG_RUNTIME_DIR at a private scratch folder, so that stored
// page pictures land where page_folder() expects them. store() sends a picture as a raw body with
// its document and page in headers, and path_answer() builds the reply that a successful store
// must give. The size limit and the choice of a drag name are tested on the functions directly.
class PdfCommands : public testing::FrontEndCalls {
 protected:
  PdfCommands() {
    // getenv may return null, which a std::string must not be built from, so an unset variable is
    // kept as empty text.
    previous_runtime_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    fs::create_directory(scratch / "run");
    ::chmod((scratch / "run").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (scratch / "run").c_str(), 1);
  }
  // The environment belongs to the whole process, so the old value must be back before another
  // test runs. The body runs before the members are destroyed, so the variable stops naming the
  // scratch folder before that folder goes.
  ~PdfCommands() override {
    if (previous_runtime_.empty()) {
      ::unsetenv("XDG_RUNTIME_DIR");
    } else {
      ::setenv("XDG_RUNTIME_DIR", previous_runtime_.c_str(), 1);
    }
  }

  Reply store(const std::string& png, std::vector<std::pair<std::string, std::string>> headers) {
    return call("write_pdf_page", Payload::raw(png, std::move(headers)));
  }
  // Where the pictures of `pdf` go in this process.
  fs::path page_folder(const std::string& pdf) const {
    // The folder name combines this process's id with a key made from the decoded document path,
    // so callers must pass the path without percent escapes.
    return scratch / "run" / "lorvane" / "Lorvane-pdf" /
           lv_pdf::pictures::folder_name(::getpid(), lv_pdf::pictures::document_key(pdf));
  }
  // Dumping through the JSON library gives the path the same quoting and escaping as a real reply.
  static Reply path_answer(const fs::path& path) {
    return {Reply::Kind::json, lv_base::json::Json(path.native()).dump()};
  }

  testing::ScratchDir scratch;
  std::string previous_runtime_;
};

// The first four bytes of the PNG signature. The stores below succeed with just these, so the
// command does not decode the picture.
const std::string png_start = "\x89PNG";

TEST_F(PdfCommands, ReadPdfAnswersTheBytesOfAFileNamedPdf) {
  // The capitals show that the extension is matched without regard to case.
  testing::write_file(scratch / "Scan.PDF", "%PDF-1.4 bytes");
  EXPECT_EQ(call("read_pdf", R"({"path":")" + (scratch / "Scan.PDF").native() + "\"}"),
            (Reply{Reply::Kind::bytes, "%PDF-1.4 bytes"}));
  // Only the first of these files exists, yet all three get the same answer, so the name is
  // checked before the file is opened. ".pdf" fails because a name that is only a leading dot and
  // letters has no extension.
  for (const char* name : {"scan.pdf.txt", "scan", ".pdf"}) {
    testing::write_file(scratch / "scan.pdf.txt", "%PDF");
    EXPECT_EQ(call("read_pdf", R"({"path":")" + (scratch / name).native() + "\"}"),
              failure("invalid", "not a PDF file"))
        << name;
  }
  // Pins the error code at its place in the body and leaves the wording of the message open.
  EXPECT_EQ(call("read_pdf", R"({"path":")" + (scratch / "none.pdf").native() + "\"}").body.find("not_found"),
            9u);
  // A pipe named like a PDF would never end: it is refused, not waited for.
  ::mkfifo((scratch / "pipe.pdf").c_str(), 0600);
  // Opening a pipe for reading normally blocks until a writer comes, and there is none here, so a
  // plain open would hang the test.
  EXPECT_EQ(call("read_pdf", R"({"path":")" + (scratch / "pipe.pdf").native() + "\"}").kind,
            Reply::Kind::command_error);
}

TEST_F(PdfCommands, ReadPdfTakesOneGibibyteAndNotAByteMore) {
  const fs::path big = scratch / "big.pdf";
  const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // Sets the length without writing data, so on file systems with sparse files the test needs
  // hardly any disk space.
  ASSERT_EQ(::ftruncate(fd, pdf::max_pdf_bytes + 1), 0);
  ::close(fd);
  EXPECT_EQ(pdf::read_pdf_impl(big.native()).error(), CmdError::invalid("this PDF is too large"));
  // The same file, cut by one byte to exactly the limit, must now be read whole.
  fs::resize_file(big, pdf::max_pdf_bytes);
  auto whole = pdf::read_pdf_impl(big.native());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), pdf::max_pdf_bytes);
}

TEST_F(PdfCommands, WritePdfPageReadsItsHeadersInTheirOrder) {
  const std::string pdf = "/docs/Report.pdf";
  // The rows follow the order of the checks: with both headers absent, x-pdf is the one reported.
  // Raw control or non-ASCII bytes make x-pdf count as missing. An index must be a plain whole
  // number that fits 32 bits, so 4294967296, which is 2 to the power 32, is one too many, and a
  // sign of minus, a space, a fraction or an exponent is refused.
  const struct {
    std::vector<std::pair<std::string, std::string>> headers;
    std::string message;
  } refused[] = {
      {{}, "missing x-pdf"},
      {{{"x-index", "0"}}, "missing x-pdf"},
      {{{"x-pdf", "/docs/\x01.pdf"}, {"x-index", "0"}}, "missing x-pdf"},
      {{{"x-pdf", "/docs/\xc3\xa9.pdf"}, {"x-index", "0"}}, "missing x-pdf"},
      {{{"x-pdf", pdf}}, "missing x-index"},
      {{{"x-pdf", pdf}, {"x-index", ""}}, "missing x-index"},
      {{{"x-pdf", pdf}, {"x-index", "-1"}}, "missing x-index"},
      {{{"x-pdf", pdf}, {"x-index", "4294967296"}}, "missing x-index"},
      {{{"x-pdf", pdf}, {"x-index", "1.0"}}, "missing x-index"},
      {{{"x-pdf", pdf}, {"x-index", " 1"}}, "missing x-index"},
      {{{"x-pdf", pdf}, {"x-index", "1e3"}}, "missing x-index"},
      // A control character arrives percent-encoded and would end up in the file's name.
      {{{"x-pdf", "/docs/a%0Ab.pdf"}, {"x-index", "0"}}, "a file name must not hold control characters"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(store(png_start, c.headers), failure("invalid", c.message)) << c.message;
  }
  // Both headers are valid from here on, so the body is what gets refused: first another format,
  // then a signature one byte short.
  EXPECT_EQ(store("\xff\xd8\xff\xe0 a JPEG", {{"x-pdf", pdf}, {"x-index", "0"}}),
            failure("invalid", "a page picture must be a PNG"));
  EXPECT_EQ(store("\x89PN", {{"x-pdf", pdf}, {"x-index", "0"}}),
            failure("invalid", "a page picture must be a PNG"));
  // A JSON body brings no headers, and a key of the same name inside it does not stand in for one.
  EXPECT_EQ(call("write_pdf_page", Payload::json(R"({"x-pdf":"/a.pdf"})")),
            failure("invalid", "missing x-pdf"));
  // None of the refused calls may have created the document's folder.
  EXPECT_FALSE(fs::exists(page_folder(pdf)));
}

TEST_F(PdfCommands, WritePdfPageStoresThePictureUnderItsPagesName) {
  // The number in the name is the index plus one, padded to at least four digits: 2 gives p0003
  // and 12344 gives p12345. The largest index gives 4294967296, so the addition must not wrap at
  // 32 bits. Colons are dropped, which can leave nothing before the space, while a path without a
  // file name becomes "PDF". A leading plus is accepted.
  const struct {
    std::string pdf, index, name;
  } cases[] = {
      {"/docs/Report.pdf", "2", "Report p0003.png"},
      {"/docs/My%20File.pdf", "+7", "My File p0008.png"},
      {"/docs/a:b.pdf", "0", "ab p0001.png"},
      {"/", "0", "PDF p0001.png"},
      {"/docs/:::.pdf", "12344", " p12345.png"},
      {"/docs/Report.final.pdf", "4294967295", "Report.final p4294967296.png"},
  };
  for (const auto& c : cases) {
    // The command decodes the header before it derives the folder, so the expected path has to
    // start from the decoded text too.
    const fs::path expected = page_folder(lv_pdf::pictures::percent_decode(c.pdf)) / c.name;
    // The header is spelt "X-Pdf" here and "x-pdf" elsewhere: its case does not matter.
    EXPECT_EQ(store(png_start, {{"X-Pdf", c.pdf}, {"x-index", c.index}}), path_answer(expected)) << c.name;
    EXPECT_EQ(testing::read_file(expected), png_start);
  }
  // Both folders are the user's alone.
  struct stat info {};
  ASSERT_EQ(::stat(page_folder("/docs/Report.pdf").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // The parent is shared by the documents of the user's processes and needs the same mode.
  ASSERT_EQ(::stat(page_folder("/docs/Report.pdf").parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(PdfCommands, StoringAPageAgainReplacesItAndNeverWritesThroughALink) {
  const std::vector<std::pair<std::string, std::string>> headers{{"x-pdf", "/docs/R.pdf"}, {"x-index", "0"}};
  const Reply first = store(png_start + "one", headers);
  const fs::path stored = page_folder("/docs/R.pdf") / "R p0001.png";
  ASSERT_EQ(first, path_answer(stored));
  // The same document and page give the same path, so the front end can keep using the first
  // answer.
  EXPECT_EQ(store(png_start + "two", headers), first);
  EXPECT_EQ(testing::read_file(stored), png_start + "two");
  // A link planted under the page's name is replaced, and what it pointed at is left alone.
  testing::write_file(scratch / "victim", "keep");
  fs::remove(stored);
  // Writing to the existing name would follow this link and overwrite the victim file, so the link
  // itself has to be replaced.
  fs::create_symlink(scratch / "victim", stored);
  EXPECT_EQ(store(png_start + "three", headers), first);
  EXPECT_EQ(testing::read_file(scratch / "victim"), "keep");
  EXPECT_FALSE(fs::is_symlink(stored));
  // One entry only, so storing leaves no temporary file beside the picture.
  EXPECT_EQ(std::distance(fs::directory_iterator(stored.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(PdfCommands, AFolderPlantedAsALinkIsRefused) {
  const fs::path folder = page_folder("/docs/T.pdf");
  // Only the parent is made as a real folder; the document's own folder is the link, so the
  // refusal must come from checking that last step.
  fs::create_directories(folder.parent_path());
  fs::create_directory(scratch / "elsewhere");
  fs::create_directory_symlink(scratch / "elsewhere", folder);
  EXPECT_EQ(store(png_start, {{"x-pdf", "/docs/T.pdf"}, {"x-index", "0"}}).kind, Reply::Kind::command_error);
  // An error reply alone would not show that nothing was written through the link first.
  EXPECT_TRUE(fs::is_empty(scratch / "elsewhere"));
}

TEST(PdfDragName, KeepsTheLastComponentUnlessItIsEmptyOrHidden) {
  // "a/.." falls back because its last component begins with a dot, "/" because it has none, and
  // the last row because a lone 0xff byte is not valid UTF-8. A missing extension is not added, so
  // "Report" stays as it is.
  const struct {
    const char* given;
    const char* chosen;
  } cases[] = {
      {"", "document.pdf"},         {".hidden.pdf", "document.pdf"},
      {"a/..", "document.pdf"},     {"a/b/Report.pdf", "Report.pdf"},
      {"Report", "Report"},         {"/", "document.pdf"},
      {"\xff.pdf", "document.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(pdf::pdf_drag_name(c.given), c.chosen) << c.given;
  // A control character is an error and does not fall back to the default name.
  EXPECT_EQ(pdf::pdf_drag_name("a\nb.pdf").error().code, ErrorCode::invalid);
}

TEST_F(PdfCommands, PreparePdfDragExportsIntoAFreshFolderWithTheIcon) {
  const fs::path source = scratch / "in.pdf";
  lv_pdf_test::write_file(source, lv_pdf_test::document({"/MediaBox [0 0 200 100]"}));
  testing::write_file(scratch / "p.png", testing::png_bytes(200, 100, testing::gradient_rgba(200, 100)));
  // The text stops inside the fileName string, so each call below adds its own name and closes the
  // quote and the object. The picture has the same 200 by 100 size as the page.
  const std::string request = R"({"sourcePath":")" + source.native() + R"(","pages":[[0,")" +
                              (scratch / "p.png").native() + R"(",null,[],null,[],[]]],"fileName":")";
  const Reply first = call("prepare_pdf_drag", request + "a/b/Out.pdf\"}");
  ASSERT_EQ(first.kind, Reply::Kind::json) << first.body;
  const auto answer = lv_base::json::parse_strict(first.body).value();
  const fs::path file = answer["path"].get<std::string>();
  const fs::path icon = answer["icon"].get<std::string>();
  EXPECT_EQ(file.filename(), "Out.pdf");
  // The icon lies beside the document under a dot name, which keeps it hidden in ordinary
  // listings.
  EXPECT_EQ(icon, file.parent_path() / ".drag-preview.png");
  EXPECT_EQ(lv_pdf_test::qpdf_check(file).exit_code, 0);
  EXPECT_EQ(lv_pdf_test::render(file).size(), 1u);
  // The icon is the fixed 128 x 128 RGBA picture.
  const std::string png = testing::read_file(icon);
  // The checks below read up to index 25, so at least 26 bytes must be there.
  ASSERT_GE(png.size(), 26u);
  // In a PNG the width starts at byte 16 and the height at byte 20, each four bytes with the
  // highest first, so 0x80 means 128. The explicit length 8 is needed because the literal begins
  // with a zero byte, which would otherwise end it. Byte 25 is the colour type, where 6 means RGB
  // with alpha.
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x80\0\0\0\x80", 8));
  EXPECT_EQ(png[25], 6);
  // Every drag exports anew into a folder of its own.
  const Reply second = call("prepare_pdf_drag", request + "\"}");
  // This request adds an empty name, so the default is used, and its folder must differ from the
  // first so that one drag cannot overwrite another's file.
  const fs::path again = lv_base::json::parse_strict(second.body).value()["path"].get<std::string>();
  EXPECT_EQ(again.filename(), "document.pdf");
  EXPECT_NE(again.parent_path(), file.parent_path());
  // A failed export answers the writer's error.
  EXPECT_EQ(call("prepare_pdf_drag", R"({"sourcePath":")" + (scratch / "none.pdf").native() +
                                         R"(","pages":[],"fileName":"x.pdf"})"),
            failure("pdf", "pdf: No such file or directory"));
}

}  // namespace
}  // namespace lv_app_lib
