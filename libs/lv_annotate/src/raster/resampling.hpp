#pragma once
// Span generators for drawing a pixel map through an affine placement: for every target pixel of a
// span they give the colour AGG's bilinear or bicubic image filter gives (the source's edge pixels
// repeated beyond its edges), integer for integer, but read straight from the source's rows and summed
// four channels at a time. AGG's own filters reach each tap through a bounds-checking accessor and sum
// channel by channel.
// AGG types: include only from .cpp files.

#include <agg_color_rgba.h>
#include <agg_image_filters.h>
#include <agg_span_interpolator_linear.h>

#include "pixmap.hpp"

namespace lv_annotate::raster::resampling {

using Interpolator = agg::span_interpolator_linear<>;

enum class Filter { bilinear, bicubic };

template <Filter kFilter>
class Spans {
 public:
  // `source` (at least one pixel) and `interpolator` (target to source) must outlive the generator.
  Spans(const Pixmap& source, Interpolator& interpolator) : source_(source), interpolator_(interpolator) {}
  void prepare() {}
  void generate(agg::rgba8* span, int x, int y, unsigned len);

 private:
  const Pixmap& source_;
  Interpolator& interpolator_;
};

template <>
void Spans<Filter::bilinear>::generate(agg::rgba8* span, int x, int y, unsigned len);
template <>
void Spans<Filter::bicubic>::generate(agg::rgba8* span, int x, int y, unsigned len);

using BilinearSpans = Spans<Filter::bilinear>;
using BicubicSpans = Spans<Filter::bicubic>;

}  // namespace lv_annotate::raster::resampling
