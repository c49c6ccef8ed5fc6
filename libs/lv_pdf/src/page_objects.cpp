/*
 * Reads numbers and boxes out of qpdf objects and works out a page's visible box and display
 * rotation from them. page_geometry looks each attribute up with inherited, which climbs the
 * /Parent chain, then converts the value with rect or num. A value that does not convert leaves
 * the default in place, and no state is kept between calls.
 */
#include "page_objects.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace lv_pdf {
namespace {

constexpr int kMaxTreeDepth = 32;
// US Letter in points (8.5 x 11 inches at 72 to the inch), for pages without a usable /MediaBox.
constexpr Rect kLetter{0, 0, 612, 792};

// fmin/fmax: a NaN operand gives way to the other one.
Rect normalised(double a0, double a1, double a2, double a3) {
  return {std::fmin(a0, a2), std::fmin(a1, a3), std::fmax(a0, a2), std::fmax(a1, a3)};
}

// Casting a double outside the 64-bit range is undefined, so NaN and values at or beyond 2^63 are
// settled before the cast, which truncates toward zero.
std::int64_t saturating_int64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

}  // namespace

std::optional<double> num(QPDFObjectHandle object) {
  if (object.isInteger()) return static_cast<double>(object.getIntValue());
  if (object.isReal()) {
    const float value = static_cast<float>(object.getNumericValue());
    if (!std::isfinite(value)) return std::nullopt;
    return static_cast<double>(value);
  }
  return std::nullopt;
}

std::optional<Rect> rect(QPDFObjectHandle object) {
  if (!object.isArray() || object.getArrayNItems() != 4) return std::nullopt;
  double a[4];
  for (int i = 0; i < 4; ++i) {
    const auto value = num(object.getArrayItem(i));
    if (!value) return std::nullopt;
    a[i] = *value;
  }
  return normalised(a[0], a[1], a[2], a[3]);
}

std::optional<QPDFObjectHandle> inherited(QPDFObjectHandle page, const std::string& key) {
  QPDFObjectHandle node = page;
  for (int examined = 0; examined < kMaxTreeDepth; ++examined) {
    if (!node.isDictionary()) return std::nullopt;
    if (node.hasKey(key)) {
      QPDFObjectHandle value = node.getKey(key);
      // A reference to an object that does not exist reads as null: no value.
      if (value.isNull()) return std::nullopt;
      return value;
    }
    QPDFObjectHandle parent = node.getKey("/Parent");
    // A missing or direct /Parent ends the climb; only a reference is followed.
    if (!parent.isIndirect()) return std::nullopt;
    node = parent;
  }
  return std::nullopt;
}

int quarter_turns(double rotate) {
  // The division drops any part of a turn and % keeps the sign, so a negative remainder is lifted
  // by 4: -90 gives -1, then 3, and 450 gives 5, then 1.
  const std::int64_t turns = saturating_int64(rotate) / 90 % 4;
  return static_cast<int>(turns < 0 ? turns + 4 : turns);
}

PageGeometry page_geometry(QPDFObjectHandle page) {
  PageGeometry geometry;
  const auto media = inherited(page, "/MediaBox");
  geometry.media_box = media ? rect(*media).value_or(kLetter) : kLetter;
  geometry.page_box = geometry.media_box;
  if (const auto crop_object = inherited(page, "/CropBox")) {
    if (const auto crop = rect(*crop_object)) {
      const Rect& m = geometry.media_box;
      const Rect cut{std::fmax(crop->x0, m.x0), std::fmax(crop->y0, m.y0), std::fmin(crop->x1, m.x1),
                     std::fmin(crop->y1, m.y1)};
      // A crop box that misses the media box, or only touches its edge, leaves no area, so the
      // media box stays.
      if (cut.x0 < cut.x1 && cut.y0 < cut.y1) geometry.page_box = cut;
    }
  }
  if (const auto rotate = inherited(page, "/Rotate")) {
    if (const auto value = num(*rotate)) geometry.quarter_turns = quarter_turns(*value);
  }
  return geometry;
}

}  // namespace lv_pdf
