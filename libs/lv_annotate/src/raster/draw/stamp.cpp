// Stamps: a disc with a white symbol, and an optional label on a dark pill running under the disc.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "../finish.hpp"
#include "../glyphs.hpp"
#include "../visible_outline.hpp"
#include "kinds.hpp"
#include "lv_annotate/text_line.hpp"
#include "number_rules.hpp"
#include "paths.hpp"

namespace lv_annotate::raster {
namespace {

using model::StampSymbol;

constexpr std::size_t kMaxLabelCharacters = 64;
// Fully opaque, so a stamp with a pill merges to opacity 255 and Canvas::finish paints it directly
// instead of through a translucency layer.
constexpr model::Color kPillColour{24, 24, 24, 255};

// The first `count` characters of UTF-8 text.
std::string_view first_characters(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx; a byte of another form begins a character,
    // so a cut made there never splits one.
    const bool starts_character = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    // The cut falls at the start of the character after the last one kept. With count 2 and "aéb",
    // the starts are at bytes 0, 1 and 3; at byte 3 `seen` is already 2, so the first 3 bytes are
    // returned.
    if (starts_character && seen++ == count) return text.substr(0, i);
  }
  return text;
}

// The open polyline through two or more points.
Path segments(std::initializer_list<Vec2> points) { return *poly(points, false); }

// The symbol in opaque white, through the canvas (so it turns with the stamp).
void stamp_symbol(DrawContext& ctx, StampSymbol symbol, float x, float y, float r) {
  // Coordinates below are fractions of the disc radius `r` around its centre, with y growing
  // downwards, so each symbol scales with the stamp.
  Canvas& canvas = ctx.canvas;
  const model::Color white = model::kOpaqueWhite;
  // Without a face the letter is left out and the warning raised, while the disc already painted
  // stays.
  const auto letter = [&](std::string_view character) {
    const text::Face* face = ctx.fonts.drawing_face();
    if (!face) return font_warning(ctx.warnings, ctx.font_warned);
    const float size = std::min(1.25f * r, kMaxTextSize);
    // The baseline sits below the centre so that the letter's body straddles it: for r = 20 the
    // size is 25 and the baseline 10.75 lower.
    glyphs_centered(canvas, *face, character, size, x, y + 0.43f * size);
  };
  switch (symbol) {
    case StampSymbol::check:
      canvas.stroke_path(segments({{x - 0.42f * r, y + 0.02f * r},
                                   {x - 0.12f * r, y + 0.32f * r},
                                   {x + 0.44f * r, y - 0.3f * r}}),
                         white, 0.2f * r);
      break;
    case StampSymbol::cross:
      canvas.stroke_path(segments({{x - 0.32f * r, y - 0.32f * r}, {x + 0.32f * r, y + 0.32f * r}}), white,
                         0.2f * r);
      canvas.stroke_path(segments({{x - 0.32f * r, y + 0.32f * r}, {x + 0.32f * r, y - 0.32f * r}}), white,
                         0.2f * r);
      break;
    // Drawn from the bottom tip up the left side to the notch at 0.24 r above the centre, then
    // down the right side with the same offsets mirrored.
    case StampSymbol::heart: {
      Path p;
      p.move_to(x, y + 0.42f * r);
      p.cubic_to(x - 0.1f * r, y + 0.34f * r, x - 0.52f * r, y + 0.08f * r, x - 0.52f * r, y - 0.14f * r);
      p.cubic_to(x - 0.52f * r, y - 0.38f * r, x - 0.22f * r, y - 0.48f * r, x, y - 0.24f * r);
      p.cubic_to(x + 0.22f * r, y - 0.48f * r, x + 0.52f * r, y - 0.38f * r, x + 0.52f * r, y - 0.14f * r);
      p.cubic_to(x + 0.52f * r, y + 0.08f * r, x + 0.1f * r, y + 0.34f * r, x, y + 0.42f * r);
      p.close();
      canvas.fill_path(p, white);
      break;
    }
    case StampSymbol::star: {
      std::vector<Vec2> points;
      for (int k = 0; k < 10; ++k) {
        // Steps of 36 degrees from -90 degrees, which points straight up because y grows
        // downwards, so the first tip is at the top.
        const float theta =
            static_cast<float>(k) * std::numbers::pi_v<float> / 5 - std::numbers::pi_v<float> / 2;
        // Even steps are tips and odd ones the notches between them: for r = 20 they lie 10 and
        // 4.2 from the centre.
        const float distance = (k % 2 == 0 ? 0.5f : 0.21f) * r;
        points.push_back({x + std::cos(theta) * distance, y + std::sin(theta) * distance});
      }
      if (const auto p = poly(points, true)) canvas.fill_path(*p, white);
      break;
    }
    case StampSymbol::question: letter("?"); break;
    case StampSymbol::exclamation: letter("!"); break;
    case StampSymbol::info: letter("i"); break;
    case StampSymbol::flag: {
      canvas.stroke_path(segments({{x - 0.26f * r, y + 0.42f * r}, {x - 0.26f * r, y - 0.4f * r}}), white,
                         0.14f * r);
      Path pennant = segments(
          {{x - 0.22f * r, y - 0.4f * r}, {x + 0.42f * r, y - 0.2f * r}, {x - 0.22f * r, y + 0.02f * r}});
      pennant.close();
      canvas.fill_path(pennant, white);
      break;
    }
    case StampSymbol::lock: {
      canvas.fill_path(Path::rectangle(x - 0.34f * r, y - 0.06f * r, 0.68f * r, 0.5f * r), white);
      // Left open, since only its arc is stroked. Both ends stand on the body's top edge, and the
      // curve peaks 0.36 r above the centre, short of its control points at 0.46 r.
      Path shackle;
      shackle.move_to(x - 0.2f * r, y - 0.06f * r);
      shackle.cubic_to(x - 0.2f * r, y - 0.46f * r, x + 0.2f * r, y - 0.46f * r, x + 0.2f * r, y - 0.06f * r);
      canvas.stroke_path(shackle, white, 0.13f * r);
      break;
    }
    case StampSymbol::pause:
      canvas.fill_path(Path::rectangle(x - 0.28f * r, y - 0.32f * r, 0.18f * r, 0.64f * r), white);
      canvas.fill_path(Path::rectangle(x + 0.1f * r, y - 0.32f * r, 0.18f * r, 0.64f * r), white);
      break;
  }
}

}  // namespace

// The rotation must be set before the finish and the label outline are made, as both work through
// the canvas transform. Painting then goes from back to front: pill and disc, label, symbol.
DrawOutcome draw_stamp(DrawContext& ctx, const Annotation::Stamp& stamp) {
  if (!finite(stamp.position) || !counts_as_positive(stamp.radius))
    return Skipped{"invalid position or radius"};
  const Vec2 centre = coordinates(stamp.position);
  if (!set_rotation(ctx.canvas, stamp.rotation, centre.x, centre.y)) return Skipped{"invalid rotation"};
  const float r = std::min(static_cast<float>(stamp.radius), kMaxStrokeWidth);
  // Small stamps keep a visible ring: r = 10 gives 1.5 rather than 1, while r = 40 gives 4.
  const float ring = std::max(0.1f * r, 1.5f);
  const float shadow = 0.08f * r;
  Finish disc = Finish::filled(Path::circle(centre.x, centre.y, r), stamp.color, stamp.outline, ring, shadow);

  std::optional<VisibleOutline> label;
  std::optional<Finish> pill;
  // A missing font costs only the label and any letter symbol; the disc is still painted.
  if (stamp.label && !stamp.label->empty()) {
    const text::Face* face = ctx.fonts.drawing_face();
    if (!face) {
      font_warning(ctx.warnings, ctx.font_warned);
    } else {
      const std::string_view text = first_characters(*stamp.label, kMaxLabelCharacters);
      const float size = std::min(0.62f * r, kMaxTextSize);
      const float pad = 0.45f * r;
      // The pill starts left of the disc and runs under it to its centre.
      const float left = centre.x - r - 2 * pad - text::line_width(*face, text, size);
      // The corner radius is half the height of 1.15 r, which makes the left end a half circle.
      // For r = 20 and text 30 wide, `pad` is 9 and the pill runs from 68 left of the centre to
      // the centre; the text spans 59 to 29 left, 9 short of the disc's edge at 20.
      if (const auto shape = rrect(left, centre.y - 0.575f * r, centre.x - left, 1.15f * r, 0.575f * r)) {
        pill = Finish::filled(*shape, kPillColour, stamp.outline, ring, shadow);
      }
      // Only gathered here; it is filled after the finish, which would otherwise paint the pill
      // over it.
      label.emplace(ctx.canvas, Canvas::kEdgeReach);
      text::add_line_outline(*label, *face, text, size, left + pad, centre.y + 0.36f * size);
    }
  }
  // One shadow and one ring around pill and disc together, the disc over the pill's end.
  ctx.canvas.finish(pill ? Finish::merge(std::move(*pill), std::move(disc)) : disc);
  // Label and symbol stay outside the finish, so they cast no shadow, get no ring and remain
  // opaque white even on a translucent disc.
  if (label && !label->path().empty()) ctx.canvas.fill_path(label->path(), model::kOpaqueWhite);
  stamp_symbol(ctx, stamp.symbol, centre.x, centre.y, r);
  return Drawn{};
}

}  // namespace lv_annotate::raster
