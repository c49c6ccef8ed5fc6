#pragma once
// Carries retyped lines into a page: the strings that showed each old line are taken out of the content,
// a line that cannot be found whole is covered in the paper colour, and the new line is drawn above, in
// the page's own font when that can write it, else in a standard font.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lv_pdf/edit.hpp"
#include "lv_pdf/text.hpp"

namespace lv_pdf::text {

struct TextPatch {
  std::string content;  // the page content with the old lines' strings taken out
  std::string extra;    // covers and new lines, drawn after `content`
  // Standard fonts added to the document, under names the page's /Font does not hold yet.
  std::vector<std::pair<std::string, QPDFObjectHandle>> fonts;
};

// Never fails; adds to `counters`. `content` is the page's decoded content as one run of bytes.
TextPatch apply(QPDF& pdf, QPDFObjectHandle page, std::string_view content, const Placement& placement,
                const std::vector<LineEdit>& edits, TextCounters& counters);

// `text` for matching: without whitespace, the f-ligatures spelled out.
std::u32string text_ligatures(std::u32string_view text);

}  // namespace lv_pdf::text
