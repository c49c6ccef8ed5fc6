/*
 * Words an `AnnotateError` for people by visiting the alternative held in `value_`. With no
 * catch-all lambda, an alternative that none of these accepts stops the build instead of yielding
 * an empty message.
 */
#include <fmt/format.h>

#include "lv_annotate/render.hpp"
#include "lv_base/overloaded.hpp"

namespace lv_annotate::raster {

std::string AnnotateError::message() const {
  return std::visit(lv_base::Overloaded{
                        [](const BufferSizeMismatch& e) {
                          // Both byte counts come from the error as stored; neither is worked out
                          // again from the size.
                          return fmt::format("pixel buffer has {} bytes, expected {} for {}x{} RGBA",
                                             e.actual, e.expected, e.width, e.height);
                        },
                        [](const TooManyAnnotations& e) {
                          return fmt::format("{} annotations exceed the limit of {}", e.count, e.limit);
                        },
                        [](const CanvasAllocation& e) {
                          return fmt::format("could not allocate a {}x{} canvas", e.width, e.height);
                        },
                    },
                    value_);
}

}  // namespace lv_annotate::raster
