#pragma once
// A page's drawing as one run of content, and that content wrapped so that whatever it leaves behind
// (a transformation, a clip, an unclosed or an extra graphics-state restore, a string that never ends)
// cannot move or swallow what is drawn after it.

#include <cstddef>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <string_view>

namespace lv_pdf {

// Every content stream of the page in order, each decoded (raw when it cannot be), joined by line feeds
// so that the last token of one stream never runs into the first of the next. Empty for a page without
// readable content.
std::string page_content(QPDFObjectHandle page);

// How the content's q and Q operators nest: `unopened` Q's restore a state the content never saved, and
// `unclosed` q's are still open at its end. `complete` is the length of the content that ends with a
// whole token: less than all of it when the content ends inside a string or an inline image, which would
// take in everything after it.
struct Nesting {
  std::size_t unopened = 0;
  std::size_t unclosed = 0;
  std::size_t complete = 0;
  bool operator==(const Nesting&) const = default;
};

Nesting nesting(std::string_view content);

// "q\n" + content + "\nQ\n" + above, with as many q's before and Q's after the content as its own
// nesting needs to end in the state it started in, and without a last token that never ends; `above` is
// drawn in the page's initial state.
std::string wrapped_content(std::string_view content, std::string_view above);

// A number for a content stream: the shortest decimal that reads back as the same double, never in
// exponent form, without a decimal point when whole ("612", "0.5", "-612").
std::string content_number(double value);

}  // namespace lv_pdf
