/*
 * Writes a document's layers as the text of its stack XML, one flat stack with no groups. Names
 * and modes pass through `escape`, which keeps the result well formed whatever bytes they hold,
 * and opacities are brought into range before they are printed.
 */
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "lv_ora/writer.hpp"
#include "lv_base/utf8.hpp"

namespace lv_ora {
namespace {

// The shortest decimal that reads back as the same float, without an exponent: 1, 0.5, 0.3.
std::string opacity_text(float opacity) {
  // 1.7 becomes 1 and -0.2 becomes 0; NaN and the infinities count as opaque, and NaN would pass
  // through the clamp unchanged.
  float value = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 1.0f;
  if (value == 0.0f) value = 0.0f;  // no "-0"
  char buffer[64];
  // Even the smallest floats fit in 64 characters in fixed notation, so the result needs no error
  // check.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

}  // namespace

// Tabs and line breaks become character references because an XML parser turns raw ones in an
// attribute into spaces.
std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto [cp, length] = lv_base::utf8::next(text, i);
    switch (cp) {
      case U'\t': out += "&#9;"; break;
      case U'\n': out += "&#10;"; break;
      case U'\r': out += "&#13;"; break;
      case U'"': out += "&quot;"; break;
      case U'&': out += "&amp;"; break;
      case U'\'': out += "&apos;"; break;
      case U'<': out += "&lt;"; break;
      case U'>': out += "&gt;"; break;
      default:
        // XML 1.0 cannot hold these characters even as references, so they are dropped.
        if (cp < 0x20 || cp == 0xFFFE || cp == 0xFFFF) break;
        // A replacement of length 1 stands for a byte that is not valid UTF-8; a genuine U+FFFD
        // takes three bytes and is copied below.
        if (cp == lv_base::utf8::kReplacement && length == 1) {
          out += "\uFFFD";
        } else {
          out.append(text.substr(i, length));
        }
    }
    i += length;
  }
  return out;
}

std::string stack_xml(const Document& document) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out +=
      fmt::format("<image w=\"{}\" h=\"{}\" version=\"0.0.5\">\n <stack>\n", document.width, document.height);
  const std::size_t count = document.layers.size();
  for (std::size_t i = 0; i < count; ++i) {
    // The document holds its bottom layer first and the XML lists the top one first. Of three
    // layers, layers[2] is written first and as "data/layer0.png", so the pictures must be
    // numbered from the top too.
    const Layer& layer = document.layers[count - 1 - i];
    out += fmt::format(
        "  <layer src=\"data/layer{}.png\" name=\"{}\" x=\"{}\" y=\"{}\" opacity=\"{}\" visibility=\"{}\" "
        "composite-op=\"{}\"/>\n",
        i, escape(layer.name), layer.x, layer.y, opacity_text(layer.opacity),
        layer.visible ? "visible" : "hidden",
        escape(layer.raw_op ? std::string_view(*layer.raw_op) : op_name(layer.blend)));
  }
  out += " </stack>\n</image>\n";
  return out;
}

}  // namespace lv_ora
