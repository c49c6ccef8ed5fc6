/*
 * Lays an overlay on a page that keeps its own content. The state travels in an OverlayStep:
 * begin_overlay fills it with the placement, resources, content and drawing commands,
 * compress_content turns the two content strings into one compressed string, and end_overlay puts
 * the result into the page. The image is created empty in the first step and gets its data from
 * fill_overlay_image, which doesn't depend on the other two. Errors from compression wait in the
 * step until end_overlay returns them.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "content.hpp"
#include "line_replace.hpp"
#include "link_annotations.hpp"
#include "page_edits.hpp"
#include "page_objects.hpp"
#include "resources.hpp"
#include "zlib.hpp"

namespace lv_pdf {
namespace {

QPDFObjectHandle name(const char* text) { return QPDFObjectHandle::newName(text); }
QPDFObjectHandle integer(std::uint32_t value) { return QPDFObjectHandle::newInteger(value); }

// `data` must already be zlib-compressed: the filter name only declares it. The null stands for no
// decode parameters.
QPDFObjectHandle flate_stream(QPDF& pdf, std::string data) {
  QPDFObjectHandle stream = pdf.newStream();
  stream.replaceStreamData(std::move(data), name("/FlateDecode"), QPDFObjectHandle::newNull());
  return stream;
}

// Width and height are those of the box, not of the whole overlay, and must agree with the planes
// that fill_overlay_image sets later.
QPDFObjectHandle image_stream(QPDF& pdf, const DrawnArea::Box& box, const char* color_space) {
  QPDFObjectHandle stream = pdf.newStream();
  QPDFObjectHandle dict = stream.getDict();
  dict.replaceKey("/Type", name("/XObject"));
  dict.replaceKey("/Subtype", name("/Image"));
  dict.replaceKey("/Width", integer(box.x1 - box.x0));
  dict.replaceKey("/Height", integer(box.y1 - box.y0));
  dict.replaceKey("/ColorSpace", name(color_space));
  dict.replaceKey("/BitsPerComponent", integer(8));
  return stream;
}

// The overlay's visible part as an RGB image with its alpha as soft mask, both still without data.
QPDFObjectHandle overlay_image(QPDF& pdf, const DrawnArea::Box& box) {
  QPDFObjectHandle image = image_stream(pdf, box, "/DeviceRGB");
  image.getDict().replaceKey("/SMask", image_stream(pdf, box, "/DeviceGray"));
  return image;
}

// q and Q keep the matrix from reaching whatever is drawn next. An image fills the unit square, so
// the matrix alone gives its place and size. `resource` carries its leading slash.
std::string draw_command(const Placement& p, const std::string& resource) {
  return fmt::format("q {} {} {} {} {} {} cm {} Do Q\n", content_number(p.a), content_number(p.b),
                     content_number(p.c), content_number(p.d), content_number(p.e), content_number(p.f),
                     resource);
}

// Maps all four corners and takes their extremes, since on a turned page the crop's top-left
// corner need not map to the upper left of the box. Unlike a link, a crop that is not finite fails
// the step.
std::expected<QPDFObjectHandle, PdfError> crop_box(const PixelBox& crop, const Placement& placement,
                                                   std::size_t index) {
  const Point corners[] = {placement.map(crop.x, crop.y), placement.map(crop.x + crop.width, crop.y),
                           placement.map(crop.x, crop.y + crop.height),
                           placement.map(crop.x + crop.width, crop.y + crop.height)};
  Rect box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const Point& p : corners) {
    box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
  }
  for (const double v : {box.x0, box.y0, box.x1, box.y1}) {
    if (!std::isfinite(v)) {
      return std::unexpected(
          PdfError::message(fmt::format("the crop of page {} is not a finite box", index + 1)));
    }
  }
  return QPDFObjectHandle::newArray({QPDFObjectHandle::newReal(static_cast<float>(box.x0)),
                                     QPDFObjectHandle::newReal(static_cast<float>(box.y0)),
                                     QPDFObjectHandle::newReal(static_cast<float>(box.x1)),
                                     QPDFObjectHandle::newReal(static_cast<float>(box.y1))});
}

}  // namespace

std::expected<OverlayStep, PdfError> begin_overlay(QPDF& pdf, const EditedPage& target,
                                                   const Overlay& overlay,
                                                   const std::optional<DrawnArea::Box>& box,
                                                   TextCounters& counters) {
  QPDFObjectHandle page = target.page;
  const PageGeometry geometry = page_geometry(page);
  OverlayStep step{
      .target = target,
      .place = placement(geometry.page_box, geometry.quarter_turns, overlay.width, overlay.height),
      .crop = std::nullopt,
      .resources = own_resources(page),
      .content = page_content(page),
      .above = {},
      .image = std::nullopt,
      .compressed = std::string()};
  if (overlay.crop) {
    // A bad crop returns here, before text::apply can add fonts to the document or change the
    // counters.
    auto cropped = crop_box(*overlay.crop, step.place, target.index);
    if (!cropped) return std::unexpected(cropped.error());
    step.crop = *cropped;
  }

  // Retyped lines take their old strings out of the content and draw above it, below the annotations.
  if (!overlay.edits.empty()) {
    // apply reads step.content through a view, so the content is replaced only after it has
    // returned its own string.
    text::TextPatch patch = text::apply(pdf, page, step.content, step.place, overlay.edits, counters);
    step.content = std::move(patch.content);
    step.above = std::move(patch.extra);
    if (!patch.fonts.empty()) {
      // The fonts go into the step's resources, which reach the page only in end_overlay.
      QPDFObjectHandle fonts = own_subdictionary(step.resources, "/Font");
      for (const auto& [resource, font] : patch.fonts) fonts.replaceKey(resource, font);
    }
  }

  // Without a box step.image stays empty, so there is no image to fill.
  if (box) {
    QPDFObjectHandle xobjects = own_subdictionary(step.resources, "/XObject");
    // The same name has to serve as the key in /XObject and in the drawing command, so it is
    // chosen once, against the page's own entries.
    const std::string resource = free_name(xobjects, "/LvrAnnot");
    step.image = overlay_image(pdf, *box);
    xobjects.replaceKey(resource, *step.image);
    // Appended after the new lines, so the annotations are painted over them.
    step.above += draw_command(box_placement(step.place, *box), resource);
  }
  return step;
}

// Needs an image made by overlay_image, whose /SMask is already a stream. It may run before or
// after end_overlay, because the resources refer to the stream object and not to its data.
void fill_overlay_image(QPDFObjectHandle image, CompressedPlanes planes) {
  image.getDict().getKey("/SMask").replaceStreamData(std::move(planes.alpha), name("/FlateDecode"),
                                                     QPDFObjectHandle::newNull());
  image.replaceStreamData(std::move(planes.rgb), name("/FlateDecode"), QPDFObjectHandle::newNull());
}

// Touches no document object, only the step's strings, so different steps can run on different
// threads.
void compress_content(OverlayStep& step) {
  const std::string wrapped = wrapped_content(step.content, step.above);
  step.compressed = zlib(std::span(reinterpret_cast<const std::uint8_t*>(wrapped.data()), wrapped.size()));
}

// compress_content must have run first: `compressed` starts as an empty string, not an error, and
// would be set as the page's content. The data is moved out, so call this once per step.
std::expected<void, PdfError> end_overlay(QPDF& pdf, const std::vector<QPDFObjectHandle>& pages,
                                          OverlayStep& step) {
  if (!step.compressed) return std::unexpected(step.compressed.error());
  QPDFObjectHandle page = step.target.page;
  page.replaceKey("/Contents", flate_stream(pdf, std::move(*step.compressed)));
  // Set together with /Contents, which draws fonts and the image by the names held in these
  // resources.
  page.replaceKey("/Resources", step.resources);
  // Without a crop, any /CropBox the page has stays.
  if (step.crop) page.replaceKey("/CropBox", *step.crop);

  // No list leaves the page's annotations alone, while an empty list removes its links. `links` is
  // a reference, so the caller's list must outlive the step.
  if (step.target.links) {
    const auto mapped = links::map_overlay(*step.target.links, step.place);
    links::rewrite(pdf, page, pages, mapped, links::Mode::replace);
  }
  return {};
}

}  // namespace lv_pdf
