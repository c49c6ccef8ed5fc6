#pragma once
// The two ways a page is changed, each on the one document of a write and in place.

#include <expected>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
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
// overlay's visible part (`prepared` from `overlay`, none when nothing of it shows) drawn over it and its
// crop and links set.
std::expected<void, PdfError> apply_overlay(QPDF& pdf, const std::vector<QPDFObjectHandle>& pages,
                                            const EditedPage& target, const Overlay& overlay,
                                            const std::optional<PreparedOverlay>& prepared,
                                            TextCounters& counters);

// The page becomes the JPEG, at the page's own scale, with nothing of its former content or boxes.
void apply_raster(QPDF& pdf, const std::vector<QPDFObjectHandle>& pages, const EditedPage& target,
                  const Raster& raster);

}  // namespace lv_pdf
