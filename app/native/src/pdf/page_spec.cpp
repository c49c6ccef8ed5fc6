/*
 * Reads page requests from JSON and converts their parts into what the two export paths need. A
 * line edit has two forms: annotations to burn into a picture, or a line for the rewriter to set
 * as text. Links are converted once for both paths, with a shift that is zero unless the picture
 * was cut.
 */
#include "pdf/page_spec.hpp"

#include <fmt/format.h>

#include <array>
#include <nlohmann/json.hpp>

#include "desktop/addresses.hpp"
#include "lv_base/utf8.hpp"

namespace lv_app_lib::pdf {
namespace {

namespace json = lv_base::json;
using lv_annotate::model::Annotation;
using lv_annotate::model::Color;

// Without its "docId" and "crop" written out (as null at least), an array would be read with its
// later fields in their places.
constexpr std::size_t page_spec_shortest_array = 5;

// Drops the given alpha, so a half-transparent paper cannot let the old line show through.
Color opaque(Color c) { return {c.r, c.g, c.b, 255}; }

bool only_white_space(std::string_view text) { return lv_base::utf8::trim_white_space(text).empty(); }

}  // namespace

// The paper comes first because later annotations are drawn over earlier ones. `i` is the line's
// place in the page's list and keeps the ids apart within that page.
std::vector<Annotation> PdfLineEdit::baked(std::size_t i) const {
  std::vector<Annotation> out;
  out.push_back(Annotation{Annotation::Rect{.id = fmt::format("pdf-line-{}-paper", i),
                                            .bounds = box,
                                            .stroke = std::nullopt,
                                            .fill = opaque(paper),
                                            .corner_radius = 0,
                                            .rotation = 0,
                                            .outline = {255, 255, 255, 0}}});
  // Blank text leaves the paper alone, which amounts to deleting the line.
  if (!only_white_space(text)) {
    // The annotation is placed by its top, the line by its baseline, so the top is estimated at
    // 0.8 of the size above it: baseline 100 with size 20 gives 84.
    out.push_back(Annotation{Annotation::Text{.id = fmt::format("pdf-line-{}-text", i),
                                              .position = {x, baseline - 0.8 * size},
                                              .content = text,
                                              .color = opaque(color),
                                              .size = size,
                                              .background = std::nullopt,
                                              .rotation = 0,
                                              .outline = {0, 0, 0, 0}}});
  }
  return out;
}

lv_pdf::text::LineEdit PdfLineEdit::line_edit() const {
  return {.text = text,
          .original = original,
          .box = {box.x, box.y, box.width, box.height},
          .baseline = baseline,
          .x = x,
          .size = size,
          .tracking = tracking,
          .bold = bold,
          .italic = italic,
          .color = {color.r, color.g, color.b},
          .paper = {paper.r, paper.g, paper.b}};
}

// Tests `links` for presence, not content, so an empty list makes the page count as changed.
bool PdfPageSpec::unchanged() const {
  return annotations.empty() && edits.empty() && !crop && !doc_id && !links;
}

Status read_json(const Json& v, PdfLineEdit& out, const ReadContext& ctx) {
  // The order matters as well as the names: input given as an array is matched by place.
  const std::array fields{
      json::required("text", out.text),
      json::required("original", out.original),
      json::required("box", out.box),
      json::required("baseline", out.baseline),
      json::required("x", out.x),
      json::required("size", out.size),
      json::required("color", out.color),
      json::required("paper", out.paper),
      json::defaulted("bold", out.bold),
      json::defaulted("italic", out.italic),
      json::defaulted("tracking", out.tracking),
  };
  return json::read_record(v, "struct PdfLineEdit", fields, ctx);
}

Status read_json(const Json& v, PdfLinkSpec& out, const ReadContext& ctx) {
  // Neither target is required, so a link with no url and no page reads without error and is
  // dropped later by `link_outs`.
  const std::array fields{json::required("box", out.box), json::optional("url", out.url),
                          json::optional("page", out.page)};
  return json::read_record(v, "struct PdfLinkSpec", fields, ctx);
}

Status read_json(const Json& v, PdfPageSpec& out, const ReadContext& ctx) {
  const std::array fields{
      json::required("index", out.index),  json::required("path", out.path),
      json::optional("docId", out.doc_id), json::required("annotations", out.annotations),
      json::optional("crop", out.crop),    json::defaulted("edits", out.edits),
      json::optional("links", out.links),
  };
  // Four elements stop before the crop and are refused, with seven named as the full count. Five
  // are enough; edits and links may then be missing.
  if (v.is_array() && v.size() < page_spec_shortest_array) {
    return std::unexpected(
        json::invalid_length(v.size(), fmt::format("struct PdfPageSpec with {} elements", fields.size())));
  }
  return json::read_record(v, "struct PdfPageSpec", fields, ctx);
}

std::optional<std::vector<lv_pdf::links::LinkOut>> link_outs(
    const std::optional<std::vector<PdfLinkSpec>>& links, double dx, double dy) {
  // None and an empty list differ: a list whose links are all dropped comes back empty, not as
  // none.
  if (!links) return std::nullopt;
  std::vector<lv_pdf::links::LinkOut> out;
  for (const PdfLinkSpec& link : *links) {
    lv_pdf::links::LinkTarget target;
    // The address wins when a link has both targets and the address may be opened.
    if (link.url && commands::openable_url(*link.url)) {
      target = lv_pdf::links::UriTarget{*link.url};
    } else if (link.page) {
      target = lv_pdf::links::PageTarget{static_cast<std::size_t>(*link.page)};
    } else {
      continue;
    }
    // Only the corner moves: a box at (120, 90) with a shift of (20, 40) lands at (100, 50).
    // Nothing is clipped here, so a link left of or above the cut gets negative coordinates.
    out.push_back({std::move(target), {link.box.x - dx, link.box.y - dy, link.box.width, link.box.height}});
  }
  return out;
}

}  // namespace lv_app_lib::pdf
