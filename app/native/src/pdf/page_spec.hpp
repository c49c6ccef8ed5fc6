#pragma once
// One page of a PDF export request as the front end sends it, read strictly: an object with its keys
// or an array of its fields, whole numbers for the indexes, and "edits" either absent or a list.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lv_annotate/annotation.hpp"
#include "lv_annotate/geometry.hpp"
#include "lv_base/json_read.hpp"
#include "lv_pdf/links.hpp"
#include "lv_pdf/text.hpp"

namespace lv_app_lib::pdf {

using lv_base::json::Json;
using lv_base::json::ReadContext;
using lv_base::json::Status;

// A text line of the page to be written anew. Pixels of the page picture.
struct PdfLineEdit {
  std::string text;
  std::string original;
  lv_annotate::model::Rect box;
  double baseline = 0;
  double x = 0;
  double size = 0;
  lv_annotate::model::Color color;
  lv_annotate::model::Color paper;
  bool bold = false;
  bool italic = false;
  double tracking = 0;

  // The line burnt into a picture: paper over the old line ("pdf-line-{i}-paper"), then the new text
  // on it ("pdf-line-{i}-text") unless there is nothing visible to write.
  std::vector<lv_annotate::model::Annotation> baked(std::size_t i) const;
  // The line for the page rewriter, which writes it into the page's own text; alphas are not used.
  lv_pdf::text::LineEdit line_edit() const;
};

struct PdfLinkSpec {
  lv_annotate::model::Rect box;
  std::optional<std::string> url;
  std::optional<std::uint64_t> page;
};

struct PdfPageSpec {
  std::uint64_t index = 0;
  std::string path;
  std::optional<std::uint64_t> doc_id;
  std::vector<lv_annotate::model::Annotation> annotations;
  std::optional<lv_annotate::model::Rect> crop;
  std::vector<PdfLineEdit> edits;
  std::optional<std::vector<PdfLinkSpec>> links;

  // Nothing to write: the page stays exactly as the source has it. An empty links list is a change.
  bool unchanged() const;
};

Status read_json(const Json& v, PdfLineEdit& out, const ReadContext& ctx = {});
Status read_json(const Json& v, PdfLinkSpec& out, const ReadContext& ctx = {});
Status read_json(const Json& v, PdfPageSpec& out, const ReadContext& ctx = {});

// The page's links for the writer, moved by (-dx, -dy) into the pixels of a cut picture. An address
// that may not be opened falls back to the link's page; a link with neither is dropped. None exactly
// when the page has no list.
std::optional<std::vector<lv_pdf::links::LinkOut>> link_outs(
    const std::optional<std::vector<PdfLinkSpec>>& links, double dx, double dy);

}  // namespace lv_app_lib::pdf
