#pragma once
// The composed look of one annotation: its shapes (body), an outline ring around them in the
// annotation's outline colour (halo), a soft shadow falling straight down, and, when its colours are
// translucent, one translucency for the whole annotation rather than one per shape, so that its parts
// do not show through each other.

#include <cstdint>
#include <optional>
#include <vector>

#include "canvas.hpp"
#include "lv_annotate/geometry.hpp"
#include "op.hpp"

namespace lv_annotate::raster {

struct StrokeStyle {
  model::Color color;
  float width = 0;
};

struct Finish {
  struct BodyOp {
    Op op;
    model::Color color;
  };

  // Shapes whose union covers everything painted: the shadow's shape and the translucency layer's
  // extent. Holds every body fill and halo stroke; a body stroke only when no halo stroke covers it.
  std::vector<Op> silhouette;
  std::vector<Op> halo;  // painted first, all in halo_color
  std::vector<BodyOp> body;
  model::Color halo_color;
  float shadow = 0;          // the shadow falls this many pixels down, blurred by half of it
  std::uint8_t opacity = 0;  // the largest alpha among the body colours

  // A filled shape whose ring reaches `halo_width` beyond its edge.
  static Finish filled(const Path& path, model::Color fill, model::Color halo_color, float halo_width,
                       float shadow);
  // An outlined shape, optionally filled; its ring reaches `halo_width` beyond the stroke's outer edge.
  // Without a stroke a filled shape gets no ring.
  static Finish stroked(const Path& path, const std::optional<StrokeStyle>& stroke,
                        const std::optional<model::Color>& fill, model::Color halo_color, float halo_width,
                        float shadow);
  // a's shapes followed by b's, under one shadow and one translucency; a's halo colour.
  static Finish merge(Finish a, Finish b);

  // A ring stroke; dropped when the halo colour is fully transparent.
  void add_halo(Op op);
  void add_body(Op op, model::Color color);
};

// How far beyond its shapes a finish with this ring and shadow can change pixels: the ring, the
// shadow's drop and blur, and the anti-aliased edge.
float finish_reach(float halo_width, float shadow);

// The ring and the shadow of a stroked line or shape, scaled to its stroke width, a pixel at least.
float line_halo(float stroke_width);
float line_shadow(float stroke_width);

// A rectangle or ellipse: ring and shadow scaled to the stroke width, or to a hairline without a
// counting stroke; nothing is painted when there is neither a counting stroke nor a fill.
void finish_shape(Canvas& canvas, const Path& path, const std::optional<model::Stroke>& stroke,
                  const std::optional<model::Color>& fill, model::Color halo_color);

}  // namespace lv_annotate::raster
