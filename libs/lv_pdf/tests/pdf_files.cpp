/*
 * Builds small PDF files as text, opens PDFs through qpdf's library, and runs the qpdf and poppler
 * programs to see files as other readers do. A test usually goes from document(), which numbers
 * the objects and passes them to assemble(), through write_file() to the code under test, and then
 * to open_file(), qpdf_check(), render() or the text and link readers. Each outside program is
 * looked up by program() and run as a child process, whose output is returned or parsed. Files
 * that pass qpdf_check() may also be copied to a folder for another reader, numbered by a counter
 * kept for the whole process. The remaining functions make sample edits and pictures and judge the
 * colours of rendered pixels.
 */
#include "pdf_files.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include <cstdlib>
#include <gtest/gtest.h>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "lv_engine/encode.hpp"
#include "lv_test/child_run.hpp"
#include "lv_test/scratch_dir.hpp"

namespace lv_pdf_test {
namespace {

constexpr std::chrono::seconds kToolTime{60};

std::string program(const char* path) {
  // An empty path or one that does not exist throws, so a missing tool fails the test with a hint
  // instead of skipping the check unnoticed.
  if (std::string(path).empty() || !std::filesystem::exists(path)) {
    throw std::runtime_error(
        "a PDF checking program is missing; scripts/install-deps installs qpdf and poppler-utils");
  }
  return path;
}

// Pages whose media box has no area: the writer keeps such a box as the source had it, and other
// readers say so.
std::size_t empty_boxes(const Opened& opened) {
  return static_cast<std::size_t>(std::ranges::count_if(opened.pages, [](QPDFObjectHandle page) {
    const auto box = QPDFPageObjectHelper(page).getMediaBox().getArrayAsRectangle();
    // The product is zero when the box is flat in either direction, so a line counts as well as a
    // point.
    return (box.urx - box.llx) * (box.ury - box.lly) == 0;
  }));
}

// The text poppler reads on each page within its crop box, which other readers keep to: a crop box
// smaller than the media box is read as the area it leaves, in points from the media box's top left.
std::string cropped_text(const std::filesystem::path& path, const Opened& opened) {
  std::string text;
  for (std::size_t i = 0; i < opened.pages.size(); ++i) {
    QPDFPageObjectHelper page(opened.pages[i]);
    const auto media = page.getMediaBox().getArrayAsRectangle();
    const auto crop = page.getCropBox().getArrayAsRectangle();
    const std::string number = std::to_string(i + 1);
    // Each page gets its own run, with the same number as first and last page, because the crop
    // options below differ from page to page.
    std::vector<std::string> command{program(LV_PDFTOTEXT_PROGRAM), "-f", number, "-l", number, "-enc", "UTF-8"};
    // pdftotext takes whole numbers and measures y downwards from the top, while PDF boxes measure
    // upwards. With a media box [0 0 200 100] and a crop box [20 10 60 40] the options become -x
    // 20, -y 100 - 40 = 60, -W 40 and -H 30. Equal boxes need no options.
    if (crop.llx != media.llx || crop.lly != media.lly || crop.urx != media.urx || crop.ury != media.ury) {
      const auto points = [](double v) { return std::to_string(std::lround(v)); };
      command.insert(command.end(), {"-x", points(crop.llx - media.llx), "-y", points(media.ury - crop.ury), "-W",
                                     points(crop.urx - crop.llx), "-H", points(crop.ury - crop.lly)});
    }
    command.push_back(path.string());
    command.push_back("-");
    text += lv_test::run_child(command, kToolTime).output;
  }
  return text;
}

// With LV_PDF_READER_OUTPUTS naming a folder, every file that passes `qpdf --check` is kept there for
// another reader to open (tests/pdfjs_reads_outputs.cmake): its page count, its pages without area and
// the text poppler reads within its crop boxes go beside it as "<name>.json".
void keep_for_other_readers(const std::filesystem::path& path) {
  const char* folder = std::getenv("LV_PDF_READER_OUTPUTS");
  if (folder == nullptr || *folder == '\0') return;
  // Counts up for the whole process, so a test that checks several files gets a new name for each.
  static int kept = 0;
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test there is no test info, and the name becomes "outside.test.1", with the
  // current count at the end.
  const std::string name =
      fmt::format("{}.{}.{}", test ? test->test_suite_name() : "outside", test ? test->name() : "test", ++kept);
  const std::filesystem::path target = std::filesystem::path(folder) / name;
  // The extension is appended to the string, because the name already holds dots and replacing an
  // extension would cut off the counter. Overwriting lets a later run use the same folder again.
  std::filesystem::copy_file(path, target.string() + ".pdf", std::filesystem::copy_options::overwrite_existing);
  const Opened opened = open_file(path);
  const nlohmann::json facts{
      {"pages", opened.pages.size()}, {"emptyBoxes", empty_boxes(opened)}, {"text", cropped_text(path, opened)}};
  std::ofstream(target.string() + ".json") << facts.dump();
}

}  // namespace

// Objects are numbered by position, from 1. Nothing checks their text, so a test can put in any
// flaw while the table around it stays correct.
std::string assemble(const std::vector<std::string>& objects) {
  // The four bytes above 127 in the comment mark the file as binary, as is customary in PDF.
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  offsets.reserve(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Noted before the object is appended, since the table needs the place of its first byte. The
    // header takes 15 bytes, so object 1 starts at offset 15.
    offsets.push_back(out.size());
    out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
  }
  const std::size_t xref = out.size();
  // The table has one entry more than there are objects: entry 0 is the head of the list of free
  // entries.
  out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
  // A table entry must be exactly 20 bytes, hence the padding to ten digits and the space before
  // the line feed. Offset 15 is written as 0000000015.
  for (const std::size_t offset : offsets) out += fmt::format("{:010} 00000 n \n", offset);
  out += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", objects.size() + 1, xref);
  return out;
}

std::string stream(const std::string& data) {
  // The length counts the data alone, not the line feed before endstream: "0 0 m" gives 5.
  return fmt::format("<< /Length {} >>\nstream\n{}\nendstream", data.size(), data);
}

std::string document(const std::vector<std::string>& pages, const std::vector<std::string>& extra) {
  // Objects 1 and 2 are the catalog and the page tree and the extras start at 3, so with three
  // extras the first page is object 6. The order of the insertions below must match this sum.
  const std::size_t first_page = 3 + extra.size();
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) kids += fmt::format("{} 0 R ", first_page + i);
  std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>",
      fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages.size())};
  objects.insert(objects.end(), extra.begin(), extra.end());
  // The caller's entries come after /Parent, so a test may name /Parent again.
  for (const std::string& page : pages) objects.push_back("<< /Type /Page /Parent 2 0 R " + page + " >>");
  return assemble(objects);
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  // Writing is buffered, so an error may only appear on flush; the destructor would swallow it. A
  // file that could not be opened is caught here too.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

Opened open_bytes(std::string bytes) {
  // The parser reads from this buffer, so the bytes move into the result before parsing and must
  // live as long as the QPDF object. As the first member they are destroyed last.
  Opened opened{std::move(bytes), std::make_unique<QPDF>(), {}};
  // Files with deliberate flaws would otherwise fill the test output with warnings.
  opened.pdf->setSuppressWarnings(true);
  opened.pdf->processMemoryFile("test", opened.bytes.data(), opened.bytes.size());
  opened.pages = opened.pdf->getAllPages();
  return opened;
}

Opened open_file(const std::filesystem::path& path) { return open_bytes(read_file(path)); }

Check qpdf_check(const std::filesystem::path& path) {
  const auto run = lv_test::run_child({program(LV_QPDF_PROGRAM), "--check", path.string()}, kToolTime);
  // Only a file that passed without errors or warnings is kept. A run that ended without an exit
  // code is reported as -1 below.
  if (run.exit_code == 0) keep_for_other_readers(path);
  return {run.exit_code.value_or(-1), run.output};
}

std::string pdf_text(const std::filesystem::path& path, int page) {
  const std::string number = std::to_string(page);
  const auto run = lv_test::run_child(
      {program(LV_PDFTOTEXT_PROGRAM), "-f", number, "-l", number, path.string(), "-"}, kToolTime);
  return run.output;
}

std::vector<std::vector<std::string>> qpdf_links(const std::filesystem::path& path) {
  const auto run = lv_test::run_child(
      {program(LV_QPDF_PROGRAM), "--json=2", "--json-key=pages", "--json-key=qpdf", path.string()},
      kToolTime);
  if (run.exit_code != 0) throw std::runtime_error("qpdf --json failed on " + path.string());
  const auto json = nlohmann::json::parse(run.output);
  // The second element of the "qpdf" array maps keys such as "obj:7 0 R" to the objects.
  const auto& objects = json.at("qpdf").at(1);
  // A string is taken as a reference and looked up one level deep; any other value is returned as
  // it is. Use it only where a dictionary or an array is expected. The result refers into `json`
  // and is no copy, which the chained lookups below depend on.
  const auto resolved = [&](const nlohmann::json& value) -> const nlohmann::json& {
    return value.is_string() ? objects.at("obj:" + value.get<std::string>()).at("value") : value;
  };
  std::map<std::string, int> page_numbers;
  for (const auto& page : json.at("pages")) page_numbers[page.at("object")] = page.at("pageposfrom1");
  std::vector<std::vector<std::string>> links;
  for (const auto& page : json.at("pages")) {
    const auto& dict = resolved(page.at("object"));
    // Added before the early continue, so a page without annotations keeps an empty list and the
    // index still matches the page.
    auto& lines = links.emplace_back();
    if (!dict.contains("/Annots")) continue;
    for (const auto& entry : resolved(dict.at("/Annots"))) {
      const auto& annot = resolved(entry);
      if (annot.value("/Subtype", "") != "/Link") continue;
      std::string target = "none";
      if (annot.contains("/Dest")) {
        // The first element of a destination is the page it shows, written as a reference. A
        // destination that is no page of the document throws instead of giving a wrong number.
        target =
            fmt::format("page {}", page_numbers.at(resolved(annot.at("/Dest")).at(0).get<std::string>()));
      } else if (annot.contains("/A")) {
        target = resolved(annot.at("/A")).at("/URI").get<std::string>().substr(2);  // after "u:"
      }
      // Gives lines such as "page 2 [10,20,30,40]"; a link with neither /Dest nor /A starts with
      // "none".
      lines.push_back(target + " " + annot.at("/Rect").dump());
    }
  }
  return links;
}

std::vector<Rendered> render(const std::filesystem::path& path) {
  lv_test::ScratchDir dir;
  // At 72 dots per inch one unit becomes one pixel, and -cropbox limits the picture to the visible
  // box, so tests can use page units as pixel coordinates.
  const auto run = lv_test::run_child(
      {program(LV_PDFTOPPM_PROGRAM), "-cropbox", "-r", "72", path.string(), (dir / "page").string()},
      kToolTime);
  if (run.exit_code != 0) throw std::runtime_error("pdftoppm failed on " + path.string());
  // One file per page, "page-1.ppm" or "page-01.ppm" and so on: the number padded to the page count's
  // width, so that the names sort in page order.
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<Rendered> pages;
  for (const auto& file : files) {
    // Binary PPM: "P6", width, height, maximum value, one whitespace byte, then the pixels.
    std::istringstream ppm(read_file(file));
    std::string magic;
    int maximum = 0;
    Rendered& rendered = pages.emplace_back();
    ppm >> magic >> rendered.width >> rendered.height >> maximum;
    // Takes exactly one byte. Skipping whitespace here could swallow pixels whose values happen to
    // look like spaces or line feeds.
    ppm.get();
    if (magic != "P6" || maximum != 255) throw std::runtime_error("pdftoppm wrote no 8-bit PPM");
    // Three bytes per pixel, without padding between rows: a 200 x 100 page takes 60000.
    rendered.rgb.resize(static_cast<std::size_t>(rendered.width) * rendered.height * 3);
    ppm.read(reinterpret_cast<char*>(rendered.rgb.data()), static_cast<std::streamsize>(rendered.rgb.size()));
  }
  return pages;
}

lv_pdf::text::LineEdit line_edit(const std::string& original, const std::string& text, double x,
                                 double baseline, double size) {
  lv_pdf::text::LineEdit edit;
  edit.original = original;
  edit.text = text;
  // The box starts one size above the baseline and ends a quarter size below it, as y grows
  // downwards. Size 12 on baseline 100 gives a top of 88 and a height of 15, so the bottom is at
  // 103.
  edit.box = {x, baseline - size, 16 * size, size * 1.25};
  edit.baseline = baseline;
  edit.x = x;
  edit.size = size;
  return edit;
}

// The mark must not be larger than either side, or the loops would run into the next row or past
// the buffer. A mark of 0 leaves the picture wholly transparent, and then even a 0 x 0 picture
// works.
lv_pdf::Overlay marked_overlay(std::uint32_t width, std::uint32_t height, std::uint32_t mark) {
  lv_pdf::Overlay overlay{.crop = std::nullopt,
                          .width = width,
                          .height = height,
                          .rgba = std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0),
                          .edits = {},
                          .drawn = std::nullopt};
  for (std::uint32_t y = 0; y < mark; ++y) {
    for (std::uint32_t x = 0; x < mark; ++x) {
      // Widened before multiplying, so that large pictures do not overflow 32 bits. In a picture
      // 200 wide, pixel (2, 1) starts at byte 202 * 4 = 808.
      std::uint8_t* pixel = &overlay.rgba[(std::size_t{y} * width + x) * 4];
      pixel[0] = 255;
      pixel[3] = 255;
    }
  }
  return overlay;
}

std::vector<std::uint8_t> marked_jpeg(std::uint32_t width, std::uint32_t height, std::uint32_t mark) {
  lv_engine::Raster picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 255)};
  for (std::uint32_t y = 0; y < mark; ++y) {
    for (std::uint32_t x = 0; x < mark; ++x) {
      std::uint8_t* pixel = &picture.rgba[(std::size_t{y} * width + x) * 4];
      // The picture starts as opaque white, so clearing green and blue is enough to leave red.
      pixel[1] = pixel[2] = 0;
    }
  }
  return lv_engine::encode::encode(picture, {lv_engine::encode::ExportKind::Jpeg, 95}).value();
}

// Loose enough for the JPEG of a raster page.
bool is_red(const std::uint8_t* rgb) { return rgb[0] > 200 && rgb[1] < 60 && rgb[2] < 60; }
// Cannot hold together with is_red, which needs green and blue below 60. Blue and black pass
// neither test, so a false result does not mean the other colour.
bool is_white(const std::uint8_t* rgb) { return rgb[0] > 230 && rgb[1] > 230 && rgb[2] > 230; }

}  // namespace lv_pdf_test
