#include <fmt/format.h>

#include "content.hpp"
#include "link_annotations.hpp"
#include "page_edits.hpp"
#include "page_objects.hpp"

namespace lv_pdf {

void apply_raster(QPDF& pdf, const std::vector<QPDFObjectHandle>& pages, const EditedPage& target,
                  const Raster& raster) {
  QPDFObjectHandle page = target.page;
  const PageGeometry geometry = page_geometry(page);
  // Page units per pixel of the page picture, which spans the page's displayed width.
  const double displayed_width =
      geometry.quarter_turns % 2 == 1 ? geometry.page_box.height() : geometry.page_box.width();
  const double scale = displayed_width / std::max<std::uint32_t>(raster.page_width, 1);
  const double width = raster.width * scale;
  const double height = raster.height * scale;

  // The JPEG goes in as it is: compressing it again would gain nothing.
  QPDFObjectHandle image = pdf.newStream(std::string(raster.jpeg.begin(), raster.jpeg.end()));
  QPDFObjectHandle image_dict = image.getDict();
  image_dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  image_dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  image_dict.replaceKey("/Width", QPDFObjectHandle::newInteger(raster.width));
  image_dict.replaceKey("/Height", QPDFObjectHandle::newInteger(raster.height));
  image_dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
  image_dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  image_dict.replaceKey("/Filter", QPDFObjectHandle::newName("/DCTDecode"));

  QPDFObjectHandle content = pdf.newStream(
      fmt::format("q {} 0 0 {} 0 0 cm /LvrPage Do Q\n", content_number(width), content_number(height)));

  QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
  xobjects.replaceKey("/LvrPage", image);
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/XObject", xobjects);

  page.replaceKey("/Contents", content);
  page.replaceKey("/Resources", resources);
  const QPDFObjectHandle media_box =
      QPDFObjectHandle::newArray({QPDFObjectHandle::newReal(0.0f), QPDFObjectHandle::newReal(0.0f),
                                  QPDFObjectHandle::newReal(static_cast<float>(width)),
                                  QPDFObjectHandle::newReal(static_cast<float>(height))});
  page.replaceKey("/MediaBox", media_box);
  // The picture is already turned as the viewer showed the page.
  page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(0));
  for (const char* key :
       {"/CropBox", "/BleedBox", "/TrimBox", "/ArtBox", "/Annots", "/Thumb", "/StructParents", "/Group"}) {
    page.removeKey(key);
  }
  // A crop box further up the page tree would cut the picture, which shows the cropped page already.
  if (inherited(page, "/CropBox")) page.replaceKey("/CropBox", media_box);

  if (target.links) {
    const auto mapped = links::map_raster(*target.links, raster.width, raster.height, scale);
    links::rewrite(pdf, page, pages, mapped, links::Mode::add);
  }
}

}  // namespace lv_pdf
