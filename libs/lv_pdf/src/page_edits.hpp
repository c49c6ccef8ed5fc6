#pragma once
// The two ways a page is changed, each on the one document of a write and in place.

#include <expected>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

#include "lv_pdf/edit.hpp"
#include "overlay_image.hpp"

namespace lv_pdf {

struct EditedPage {
  QPDFObjectHandle page;
  std::size_t index = 0;  // zero-based, for messages
  const std::optional<std::vector<links::LinkOut>>& links;
};

// The page keeps its content, wrapped, with its retyped lines replaced (counted in `counters`), the
// overlay's visible `box` (none when nothing of it shows) drawn over it and its crop and links set. It
// goes in steps, so that the work on bytes alone may run for several pages at once while the document,
// which is not thread-safe, is touched on one thread only: begin_overlay reads the page and makes the
// overlay's image, still without data; compress_content works on the step alone; end_overlay sets
// everything into the page; fill_overlay_image gives the image its compressed planes, at any time
// before the document is written.
struct OverlayStep {
  EditedPage target;
  Placement place;
  std::optional<QPDFObjectHandle> crop;
  QPDFObjectHandle resources;
  std::string content;  // the page's own, its retyped lines replaced
  std::string above;    // drawn over it, in the page's initial state
  std::optional<QPDFObjectHandle> image;
  std::expected<std::string, PdfError> compressed;
};

std::expected<OverlayStep, PdfError> begin_overlay(QPDF& pdf, const EditedPage& target,
                                                   const Overlay& overlay,
                                                   const std::optional<DrawnArea::Box>& box,
                                                   TextCounters& counters);
void compress_content(OverlayStep& step);
std::expected<void, PdfError> end_overlay(QPDF& pdf, const std::vector<QPDFObjectHandle>& pages,
                                          OverlayStep& step);
void fill_overlay_image(QPDFObjectHandle image, CompressedPlanes planes);

// The page becomes the JPEG, at the page's own scale, with nothing of its former content or boxes.
void apply_raster(QPDF& pdf, const std::vector<QPDFObjectHandle>& pages, const EditedPage& target,
                  const Raster& raster);

}  // namespace lv_pdf
