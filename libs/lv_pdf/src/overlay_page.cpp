#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "content.hpp"
#include "link_annotations.hpp"
#include "page_edits.hpp"
#include "page_objects.hpp"
#include "resources.hpp"
#include "zlib.hpp"

namespace lv_pdf {
namespace {

QPDFObjectHandle name(const char* text) { return QPDFObjectHandle::newName(text); }
QPDFObjectHandle integer(std::uint32_t value) { return QPDFObjectHandle::newInteger(value); }

QPDFObjectHandle flate_stream(QPDF& pdf, std::string data) {
  QPDFObjectHandle stream = pdf.newStream();
  stream.replaceStreamData(std::move(data), name("/FlateDecode"), QPDFObjectHandle::newNull());
  return stream;
}

QPDFObjectHandle image_stream(QPDF& pdf, std::string data, const Overlay& overlay, const char* color_space) {
  QPDFObjectHandle image = flate_stream(pdf, std::move(data));
  QPDFObjectHandle dict = image.getDict();
  dict.replaceKey("/Type", name("/XObject"));
  dict.replaceKey("/Subtype", name("/Image"));
  dict.replaceKey("/Width", integer(overlay.width));
  dict.replaceKey("/Height", integer(overlay.height));
  dict.replaceKey("/ColorSpace", name(color_space));
  dict.replaceKey("/BitsPerComponent", integer(8));
  return image;
}

// The overlay as an RGB image with its alpha as soft mask, or none when every pixel is transparent.
std::expected<std::optional<QPDFObjectHandle>, PdfError> overlay_image(QPDF& pdf, const Overlay& overlay) {
  const std::size_t pixels = std::size_t{overlay.width} * overlay.height;
  const std::span<const std::uint8_t> rgba(overlay.rgba.data(), pixels * 4);
  bool visible = false;
  for (std::size_t i = 3; i < rgba.size() && !visible; i += 4) visible = rgba[i] != 0;
  if (!visible) return std::nullopt;
  std::vector<std::uint8_t> rgb(pixels * 3);
  std::vector<std::uint8_t> alpha(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    rgb[3 * i] = rgba[4 * i];
    rgb[3 * i + 1] = rgba[4 * i + 1];
    rgb[3 * i + 2] = rgba[4 * i + 2];
    alpha[i] = rgba[4 * i + 3];
  }
  auto alpha_data = zlib(alpha);
  if (!alpha_data) return std::unexpected(alpha_data.error());
  auto rgb_data = zlib(rgb);
  if (!rgb_data) return std::unexpected(rgb_data.error());
  QPDFObjectHandle mask = image_stream(pdf, std::move(*alpha_data), overlay, "/DeviceGray");
  QPDFObjectHandle image = image_stream(pdf, std::move(*rgb_data), overlay, "/DeviceRGB");
  image.getDict().replaceKey("/SMask", mask);
  return image;
}

std::string draw_command(const Placement& p, const std::string& resource) {
  return fmt::format("q {} {} {} {} {} {} cm {} Do Q\n", content_number(p.a), content_number(p.b),
                     content_number(p.c), content_number(p.d), content_number(p.e), content_number(p.f),
                     resource);
}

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
    if (!std::isfinite(v)) return std::unexpected(PdfError::message(fmt::format("the crop of page {} is not a finite box", index + 1)));
  }
  return QPDFObjectHandle::newArray({QPDFObjectHandle::newReal(static_cast<float>(box.x0)),
                                     QPDFObjectHandle::newReal(static_cast<float>(box.y0)),
                                     QPDFObjectHandle::newReal(static_cast<float>(box.x1)),
                                     QPDFObjectHandle::newReal(static_cast<float>(box.y1))});
}

}  // namespace

std::expected<void, PdfError> apply_overlay(QPDF& pdf, const std::vector<QPDFObjectHandle>& pages,
                                            const EditedPage& target, const Overlay& overlay) {
  if (overlay.rgba.size() / 4 < std::uint64_t{overlay.width} * overlay.height) {
    return std::unexpected(PdfError::message(
        fmt::format("the annotation picture of page {} holds fewer pixels than its size says", target.index + 1)));
  }
  QPDFObjectHandle page = target.page;
  const PageGeometry geometry = page_geometry(page);
  const Placement place = placement(geometry.page_box, geometry.quarter_turns, overlay.width, overlay.height);

  std::optional<QPDFObjectHandle> crop;
  if (overlay.crop) {
    auto box = crop_box(*overlay.crop, place, target.index);
    if (!box) return std::unexpected(box.error());
    crop = *box;
  }

  QPDFObjectHandle resources = own_resources(page);
  // Edited text lines go here: they rewrite `content`, and their own drawing goes above it, before the
  // annotations, with the fonts it uses added to the resources' /Font through own_subdictionary.
  const std::string content = page_content(page);

  std::string above;
  auto image = overlay_image(pdf, overlay);
  if (!image) return std::unexpected(image.error());
  if (*image) {
    QPDFObjectHandle xobjects = own_subdictionary(resources, "/XObject");
    const std::string resource = free_name(xobjects, "/LvrAnnot");
    xobjects.replaceKey(resource, **image);
    above = draw_command(place, resource);
  }

  const std::string wrapped = wrapped_content(content, above);
  auto compressed = zlib(std::span(reinterpret_cast<const std::uint8_t*>(wrapped.data()), wrapped.size()));
  if (!compressed) return std::unexpected(compressed.error());
  page.replaceKey("/Contents", flate_stream(pdf, std::move(*compressed)));
  page.replaceKey("/Resources", resources);
  if (crop) page.replaceKey("/CropBox", *crop);

  if (target.links) {
    const auto mapped = links::map_overlay(*target.links, place);
    links::rewrite(pdf, page, pages, mapped, links::Mode::replace);
  }
  return {};
}

}  // namespace lv_pdf
