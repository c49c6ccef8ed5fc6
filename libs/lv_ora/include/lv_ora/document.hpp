#pragma once
// The layered picture that OpenRaster archives hold, the component's one failure type and the bounds a
// reader keeps to. Pictures are the engine's straight-alpha RGBA rasters.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lv_base/io_error.hpp"
#include "lv_engine/raster.hpp"

namespace lv_ora {

// In stack.xml order of meaning: how a layer's colour meets what lies below it.
enum class Blend { Normal, Multiply, Screen };

// "svg:src-over", "svg:multiply", "svg:screen".
std::string_view op_name(Blend blend);
// Exact, case-sensitive match against the three names above; none for any other text.
std::optional<Blend> blend_from_op(std::string_view op);

struct Layer {
  std::string name;
  lv_engine::Raster pixels;  // its own size; need not match the canvas
  std::int32_t x = 0;        // canvas position of the top-left pixel; may lie outside the canvas
  std::int32_t y = 0;
  float opacity = 1.0f;  // above 1 counts as 1; 0, negative or NaN hides the layer
  bool visible = true;
  Blend blend = Blend::Normal;
  // A composite-op read from a file that names none of the three blends; written back unchanged.
  std::optional<std::string> raw_op = std::nullopt;
  // The pixels already encoded as an 8-bit RGBA PNG, which the writer stores instead of encoding them
  // again; whoever sets it answers for the two agreeing.
  std::shared_ptr<const std::vector<std::uint8_t>> png = nullptr;
};

struct Document {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<Layer> layers;  // bottom first: the last layer is drawn on top
};

class OraError {
 public:
  struct Io {
    lv_base::IoError error;
  };
  struct Zip {
    std::string what;
  };
  struct Png {
    std::string what;
  };
  struct Xml {
    std::string what;
  };
  struct Invalid {
    std::string what;
  };
  struct UnsafePath {
    std::string src;  // the offending "src" value, as found
  };
  struct Limit {
    std::string what;
  };
  using Variant = std::variant<Io, Zip, Png, Xml, Invalid, UnsafePath, Limit>;

  explicit OraError(Variant value) : value_(std::move(value)) {}

  static OraError io(lv_base::IoError error) { return OraError(Io{std::move(error)}); }
  static OraError zip(std::string what) { return OraError(Zip{std::move(what)}); }
  static OraError png(std::string what) { return OraError(Png{std::move(what)}); }
  static OraError xml(std::string what) { return OraError(Xml{std::move(what)}); }
  static OraError invalid(std::string what) { return OraError(Invalid{std::move(what)}); }
  static OraError unsafe_path(std::string src) { return OraError(UnsafePath{std::move(src)}); }
  static OraError limit(std::string what) { return OraError(Limit{std::move(what)}); }

  const Variant& value() const { return value_; }
  // "I/O error: …", "ZIP error: …", "PNG error: …", "invalid stack.xml: …",
  // "invalid OpenRaster file: …", "unsafe entry path in stack.xml: "…"" (quoted and escaped),
  // "limit exceeded: …".
  std::string text() const;

 private:
  Variant value_;
};

// The bounds within which an archive is read; only read, never changed, by the reader.
struct Limits {
  std::uint64_t max_pixels = 0;  // largest canvas, layer or group area decoded or rasterised
  std::uint64_t max_layers = 0;  // most `layer` elements stack.xml may hold
  std::uint64_t max_bytes = 0;   // budget for entry bytes read, and separately for decoded pixel bytes

  // What the image engine passes: its pixel limit, 256 layers, and 8 bytes per allowed pixel
  // (saturating) kept between 64 MiB and 4 GiB.
  static Limits for_pixel_limit(std::uint64_t max_pixels);
};

}  // namespace lv_ora
