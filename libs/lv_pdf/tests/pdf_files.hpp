#pragma once
// PDF files for the tests, written by hand so that every flaw a test needs (a loop in the page tree, a
// reversed box, an /Annots that is no array) can be put in, and the programs that check our output as
// other readers would.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <qpdf/QPDF.hh>
#include <string>
#include <vector>

#include "lv_pdf/edit.hpp"

namespace lv_pdf_test {

// A PDF with `objects` as objects 1, 2, ... (their text between "obj" and "endobj"), object 1 the
// catalog, and a correct cross-reference table.
std::string assemble(const std::vector<std::string>& objects);

// A stream object's text with `data` as its content.
std::string stream(const std::string& data);

// A document of one page per entry of `pages` (the page dictionaries' extra entries, e.g. "/Rotate 90
// /Contents 4 0 R"), objects 3, 4, ... after them as `extra`.
std::string document(const std::vector<std::string>& pages, const std::vector<std::string>& extra = {});

void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);

// The document parsed as our writer's readers would, kept with its bytes.
struct Opened {
  std::string bytes;
  std::unique_ptr<QPDF> pdf;
  std::vector<QPDFObjectHandle> pages;
};
Opened open_bytes(std::string bytes);
Opened open_file(const std::filesystem::path& path);

// `qpdf --check`: its exit code (0 when the file has neither errors nor warnings) and report.
struct Check {
  int exit_code = -1;
  std::string report;
};
Check qpdf_check(const std::filesystem::path& path);

// Each page's link annotations as `qpdf --json` reads them, one line per link: its target ("page 2",
// the 1-based number of the page it shows, or the address) and its /Rect.
std::vector<std::vector<std::string>> qpdf_links(const std::filesystem::path& path);

// The text of page `page` (1-based) as poppler's pdftotext reads it.
std::string pdf_text(const std::filesystem::path& path, int page);

// Every page rendered by poppler at 72 dpi: its visible box, one pixel per unit, as the viewer shows it.
struct Rendered {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};
std::vector<Rendered> render(const std::filesystem::path& path);

// A retyped line whose baseline starts at picture point (x, baseline), its box 16 sizes wide.
lv_pdf::text::LineEdit line_edit(const std::string& original, const std::string& text, double x,
                                 double baseline, double size);

// A `width` x `height` overlay, transparent but for an opaque red `mark` x `mark` square at its top-left.
lv_pdf::Overlay marked_overlay(std::uint32_t width, std::uint32_t height, std::uint32_t mark);

// A white JPEG with a red `mark` x `mark` square at its top-left.
std::vector<std::uint8_t> marked_jpeg(std::uint32_t width, std::uint32_t height, std::uint32_t mark);

bool is_red(const std::uint8_t* rgb);
bool is_white(const std::uint8_t* rgb);

}  // namespace lv_pdf_test
