#pragma once
// The one failure type of the image engine: decoding, SVG rendering, encoding, thumbnails and the
// image store all report through it, and its text is what the log and the front end show.

#include <cstdint>
#include <string>
#include <variant>

#include "lv_base/io_error.hpp"

namespace lv_engine {

class EngineError {
 public:
  struct Io {
    lv_base::IoError error;
  };
  struct Unsupported {
    std::string what;
  };
  struct Decode {
    std::string what;
  };
  struct TooLarge {
    std::uint32_t width;
    std::uint32_t height;
    std::uint64_t max;  // the pixel limit
  };
  struct Encode {
    std::string what;
  };
  using Variant = std::variant<Io, Unsupported, Decode, TooLarge, Encode>;

  explicit EngineError(Variant value) : value_(std::move(value)) {}

  static EngineError io(lv_base::IoError error) { return EngineError(Io{std::move(error)}); }
  static EngineError unsupported(std::string what) { return EngineError(Unsupported{std::move(what)}); }
  static EngineError decode(std::string what) { return EngineError(Decode{std::move(what)}); }
  static EngineError too_large(std::uint32_t width, std::uint32_t height, std::uint64_t max) {
    return EngineError(TooLarge{width, height, max});
  }
  static EngineError encode(std::string what) { return EngineError(Encode{std::move(what)}); }

  const Variant& value() const { return value_; }
  // "io error: …", "unsupported format: …", "decode failed: …",
  // "image too large: {w}x{h} exceeds {max} pixels", "encode failed: …".
  std::string text() const;

 private:
  Variant value_;
};

// A failure reported by one of the picture codec libraries, classified where the library is called.
// `decoding` covers corrupt data as well as a bad parameter or an exceeded limit of the codec.
struct CodecError {
  enum class Kind { encoding, unsupported, io, decoding };
  Kind kind;
  std::string message;
  lv_base::IoError io{};  // set when kind is io
};

// Each kind becomes the matching variant with the codec's message kept whole.
EngineError from_codec(CodecError error);

}  // namespace lv_engine
