/*
 * Turns engine errors into readable text and codec errors into engine errors. `text` visits the
 * variant with one lambda per alternative, so a new alternative needs its own lambda here to
 * compile.
 */
#include "lv_engine/error.hpp"

#include <fmt/format.h>

#include "lv_base/overloaded.hpp"

namespace lv_engine {

std::string EngineError::text() const {
  return std::visit(lv_base::Overloaded{
                        [](const Io& e) { return fmt::format("io error: {}", e.error.message); },
                        [](const Unsupported& e) { return fmt::format("unsupported format: {}", e.what); },
                        [](const Decode& e) { return fmt::format("decode failed: {}", e.what); },
                        [](const TooLarge& e) {
                          return fmt::format("image too large: {}x{} exceeds {} pixels", e.width, e.height,
                                             e.max);
                        },
                        [](const Encode& e) { return fmt::format("encode failed: {}", e.what); },
                    },
                    value_);
}

// Takes the error by value so that its message, or its io error for the io kind, can be moved out.
EngineError from_codec(CodecError error) {
  switch (error.kind) {
    case CodecError::Kind::encoding: return EngineError::encode(std::move(error.message));
    case CodecError::Kind::unsupported: return EngineError::unsupported(std::move(error.message));
    case CodecError::Kind::io: return EngineError::io(std::move(error.io));
    case CodecError::Kind::decoding: break;
  }
  // Reached by the decoding kind, and by any value outside the enum.
  return EngineError::decode(std::move(error.message));
}

}  // namespace lv_engine
