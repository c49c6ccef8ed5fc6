#pragma once
// Burning annotations into a picture: the one way annotations reach the pixels of an export, a copy,
// a saved document's flattened layer, an animation frame or a PDF page.
//
// `render` draws on every core it may use and keeps no state between calls; any number of calls may run
// at once on different buffers.

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "lv_annotate/annotation.hpp"
#include "lv_annotate/font_set.hpp"

namespace lv_annotate::raster {

struct RenderReport {
  std::vector<std::string> warnings;  // in the order they arose
  std::uint64_t drawn = 0;            // annotations painted, redactions included
  // False when a solid redaction could not be applied or its pixels were not all opaque black
  // afterwards. A caller that delivers the picture must refuse it then: something meant to be hidden
  // may show.
  bool redactions_verified = true;
};

class AnnotateError {
 public:
  struct BufferSizeMismatch {
    std::uint32_t width;
    std::uint32_t height;
    std::uint64_t expected;
    std::uint64_t actual;
  };
  struct TooManyAnnotations {
    std::uint64_t count;
    std::uint64_t limit;
  };
  struct CanvasAllocation {
    std::uint32_t width;
    std::uint32_t height;
  };
  using Variant = std::variant<BufferSizeMismatch, TooManyAnnotations, CanvasAllocation>;

  explicit AnnotateError(Variant value) : value_(value) {}

  const Variant& value() const { return value_; }
  // "pixel buffer has {actual} bytes, expected {expected} for {w}x{h} RGBA",
  // "{count} annotations exceed the limit of {limit}", "could not allocate a {w}x{h} canvas".
  std::string message() const;

 private:
  Variant value_;
};

inline constexpr std::size_t kMaxAnnotations = 5000;

// Paints `annotations` into `rgba` (width x height pixels, straight-alpha RGBA, no row padding) in
// place: pictures first, then redactions, then everything else. On failure the buffer is untouched.
std::expected<RenderReport, AnnotateError> render(std::uint32_t width, std::uint32_t height,
                                                  std::span<std::uint8_t> rgba,
                                                  std::span<const model::Annotation> annotations,
                                                  const text::FontSet& fonts);

// The same, without a working copy of the picture: for a buffer the caller may throw away. When the
// memory for painting runs out, the failure is the same but the buffer keeps only its size.
std::expected<RenderReport, AnnotateError> render_in_place(std::uint32_t width, std::uint32_t height,
                                                           std::vector<std::uint8_t>& rgba,
                                                           std::span<const model::Annotation> annotations,
                                                           const text::FontSet& fonts);

// Makes rows [first, end) of the picture final.
using FinishRows = std::function<void(std::uint32_t first, std::uint32_t end)>;
// Given the report, whole by then, the picture's pixels (width × height × 4 bytes, where the rows are
// finished) and the last step of painting: `hand_over` calls it once for every row, on as many threads
// and in whatever spans it likes, before it returns. Rows it leaves unfinished hold no usable picture.
using HandOver = std::function<void(const RenderReport& report, std::span<const std::uint8_t> rgba,
                                    const FinishRows& finish)>;

// render_in_place, except that the last step (the marks of all but pictures and redactions laid down
// over the rows, which are then made straight again) is handed over: so that a caller may finish each
// band of rows just before it reads them, beside its work on the bands already finished, or check the
// report and not finish them at all.
std::expected<RenderReport, AnnotateError> render_in_place(std::uint32_t width, std::uint32_t height,
                                                           std::vector<std::uint8_t>& rgba,
                                                           std::span<const model::Annotation> annotations,
                                                           const text::FontSet& fonts,
                                                           const HandOver& hand_over);

}  // namespace lv_annotate::raster
