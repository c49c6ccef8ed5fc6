#pragma once
// Link boxes from picture pixels to page user space: through the overlay's placement for a page that
// keeps its content, or through the raster scale for a page replaced by a picture.

#include <span>
#include <vector>

#include "lv_pdf/geometry.hpp"
#include "lv_pdf/links.hpp"

namespace lv_pdf::links {

// A link ready to be written: its target and its box on the page (possibly reversed or not finite,
// which the writer sorts out or skips). Lives no longer than the LinkOut it points to.
struct PageLink {
  const LinkOut* link = nullptr;
  Rect bounds;
};

// One page link per LinkOut, in order; a box reaching beyond the picture reaches beyond the page box.
std::vector<PageLink> map_overlay(std::span<const LinkOut> links, const Placement& placement);

// Boxes cut to the `width` x `height` picture and scaled by `scale` page units per pixel, the picture's
// top-left corner at the new page's top-left; links wholly outside the picture are dropped.
std::vector<PageLink> map_raster(std::span<const LinkOut> links, double width, double height, double scale);

}  // namespace lv_pdf::links
