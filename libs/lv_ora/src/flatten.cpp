/*
 * Turns a nested stack into one flat list of layers in drawing order, the bottom one first.
 * flatten recurses depth-first: read_layer decodes a layer element, a nested stack yields a list
 * of its own, and apply_group then folds the group's settings into the list of its children. Where
 * separate layers cannot carry those settings, rasterize draws the list into one. Warnings and
 * memory charges all go through the one reader passed along, and the first error ends the whole
 * run.
 */
#include "flatten.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "attribute_numbers.hpp"
#include "layer_source.hpp"
#include "lv_ora/composite.hpp"
#include "warn.hpp"

namespace lv_ora::detail {
namespace {

std::string attribute_or(const Attributes& attributes, const std::string& name, std::string fallback) {
  const auto found = attributes.find(name);
  return found == attributes.end() ? std::move(fallback) : found->second;
}

// Only the exact value "hidden" hides; a missing or unknown value leaves the element visible.
bool hidden(const Attributes& attributes) {
  const auto found = attributes.find("visibility");
  return found != attributes.end() && found->second == "hidden";
}

// The sum is taken in 64 bits and clamped, so 2147483000 moved by 1000 stops at 2147483647 and
// does not wrap to the far left.
std::int32_t saturating_shift(std::int32_t position, std::int32_t offset) {
  const std::int64_t moved = std::int64_t{position} + offset;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// A layer element's picture and settings; none when it is skipped with a warning.
std::expected<std::optional<Layer>, OraError> read_layer(const Attributes& attributes,
                                                         BudgetedReader& reader) {
  auto& warnings = reader.warnings();
  const std::string name = attribute_or(attributes, "name", "Layer");
  const auto source = layer_source(attributes, reader.archive());
  if (!source) return std::unexpected(source.error());
  const std::string src = attribute_or(attributes, "src", "");
  if (const auto* none = std::get_if<NoSource>(&*source)) {
    switch (*none) {
      case NoSource::no_src: warn(warnings, "layer '{}' has no `src`; ignored", name); break;
      case NoSource::not_png:
        warn(warnings, "layer '{}' source `{}` is not a PNG; ignored", name, src);
        break;
      case NoSource::missing: warn(warnings, "layer '{}' source `{}` is missing; ignored", name, src); break;
    }
    // A skipped layer is not an error: flatten goes on with the next child.
    return std::nullopt;
  }
  // With no cap of its own, the entry is held only to what is left of the reader's byte budget.
  auto bytes = reader.read_entry(std::get<Archive::Entry>(*source), kNoCap);
  if (!bytes) return std::unexpected(bytes.error());
  auto picture = reader.decode_png(*bytes, src);
  if (!picture) return std::unexpected(picture.error());
  // decode_png has already warned that this is no PNG.
  if (!*picture) return std::nullopt;

  Layer layer;
  layer.name = name;
  layer.pixels = std::move(**picture);
  if (const auto op = attributes.find("composite-op"); op != attributes.end()) {
    if (const auto blend = blend_from_op(op->second)) {
      layer.blend = *blend;
    } else {
      warn(warnings, "layer '{}': composite-op '{}' is not supported; shown as Normal", name, op->second);
      // Keeps the unknown operator's text beside the blend mode that stands in for it.
      layer.raw_op = op->second;
    }
  }
  layer.x = int_attribute(attributes, "x", name, warnings);
  layer.y = int_attribute(attributes, "y", name, warnings);
  layer.opacity = opacity_attribute(attributes, name, warnings);
  layer.visible = !hidden(attributes);
  return layer;
}

struct GroupMode {
  Blend blend = Blend::Normal;
  bool pass_through = false;
};

GroupMode group_mode(const Attributes& attributes, const std::string& name, Warnings& warnings) {
  GroupMode mode;
  if (const auto op = attributes.find("composite-op"); op != attributes.end()) {
    if (op->second == "pass-through") {
      mode.pass_through = true;
    } else if (const auto blend = blend_from_op(op->second)) {
      mode.blend = *blend;
    } else {
      warn(warnings, "group '{}': composite-op '{}' is not supported; shown as Normal", name, op->second);
    }
  }
  if (const auto isolation = attributes.find("isolation"); isolation != attributes.end()) {
    // Either attribute is enough for pass-through. A blend mode set above stays, so "svg:multiply"
    // with "auto" has both, and apply_group then still treats the group as not simple.
    mode.pass_through = mode.pass_through || isolation->second == "auto";
  }
  return mode;
}

// The group's layers drawn into one, over the box that the contributing layers cover.
std::expected<Layer, OraError> rasterize(const std::vector<Layer>& layers,
                                         const std::vector<const Layer*>& shown, const std::string& name,
                                         float opacity, Blend blend, BudgetedReader& reader) {
  // The box starts inside out so that the first layer sets all four sides. `shown` must not be
  // empty, which apply_group ensures by calling with two or more. Layers 100 wide at x -10 and x
  // 50 give left -10, right 150 and a width of 160.
  std::int64_t left = std::numeric_limits<std::int64_t>::max(), top = left;
  std::int64_t right = std::numeric_limits<std::int64_t>::min(), bottom = right;
  for (const Layer* layer : shown) {
    left = std::min<std::int64_t>(left, layer->x);
    top = std::min<std::int64_t>(top, layer->y);
    right = std::max<std::int64_t>(right, std::int64_t{layer->x} + layer->pixels.width);
    bottom = std::max<std::int64_t>(bottom, std::int64_t{layer->y} + layer->pixels.height);
  }
  const auto width = static_cast<std::uint64_t>(right - left);
  const auto height = static_cast<std::uint64_t>(bottom - top);
  // Each side is below 2^33, so the area cannot overflow.
  if (width * height > reader.limits().max_pixels) {
    return std::unexpected(OraError::limit(fmt::format("group '{}' is too large to rasterize", name)));
  }
  // Charged before composite_layers takes the memory for the picture.
  if (auto charged = reader.charge_pixels(width * height); !charged) return std::unexpected(charged.error());
  warn(reader.warnings(), "group '{}' cannot be represented as plain layers; rasterized to one layer", name);
  Layer group;
  group.name = name;
  // The whole list goes in, not just `shown`: the compositor leaves out hidden and fully
  // transparent layers itself. With left and top as origin, the box's corner lands on the
  // picture's first pixel.
  group.pixels = composite_layers(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                  layers, left, top);
  group.x = static_cast<std::int32_t>(left);
  group.y = static_cast<std::int32_t>(top);
  // Opacity and blend are not drawn into the pixels; they stay settings of the new layer, to take
  // effect once when it is composited.
  group.opacity = opacity;
  group.blend = blend;
  return group;
}

// Passes the group's opacity, mode and visibility on to `layers`, its own children flattened.
std::expected<void, OraError> apply_group(const Attributes& attributes, bool is_root,
                                          std::vector<Layer>& layers, BudgetedReader& reader) {
  auto& warnings = reader.warnings();
  const std::string name = attribute_or(attributes, "name", "");
  const float opacity = opacity_attribute(attributes, name, warnings);
  const bool group_hidden = hidden(attributes);
  const GroupMode mode = group_mode(attributes, name, warnings);
  const std::int32_t dx = int_attribute(attributes, "x", name, warnings);
  const std::int32_t dy = int_attribute(attributes, "y", name, warnings);

  if (group_hidden) {
    // The children stay in the list, only hidden. Nothing is rasterized or charged for them, and
    // an enclosing group will not count them as shown.
    for (Layer& layer : layers) layer.visible = false;
  } else {
    // These point into `layers`, so they are good only until the list is changed below.
    std::vector<Layer*> shown;
    for (Layer& layer : layers) {
      if (layer.visible && layer.opacity > 0) shown.push_back(&layer);
    }
    const bool simple = opacity >= 1 && mode.blend == Blend::Normal;
    const bool all_normal = std::all_of(shown.begin(), shown.end(),
                                        [](const Layer* layer) { return layer->blend == Blend::Normal; });
    if (is_root && simple) {
      // The root's own settings change nothing.
    } else if (shown.size() == 1) {
      // A lone contributing layer needs no rasterizing, as opacities multiply: 0.5 inside a group
      // at 0.5 gives 0.25.
      shown.front()->opacity *= opacity;
      shown.front()->blend = mode.blend;
      shown.front()->raw_op.reset();
    } else if (shown.size() > 1 && !(simple && (mode.pass_through || all_normal))) {
      // Several layers must become one when the group is dimmed or has its own blend mode, or when
      // it is isolated and a child is not Normal. Dimming the children one by one would differ: of
      // two opaque layers at 0.5 each, the lower would show through the upper. Normal children of
      // a simple group look the same with or without it and stay separate.
      auto group = rasterize(layers, {shown.begin(), shown.end()}, name, opacity, mode.blend, reader);
      if (!group) return std::unexpected(group.error());
      // Hidden children go too; the one rasterized layer replaces the whole list.
      layers.clear();
      layers.push_back(std::move(*group));
    }
  }
  // The shift comes last, so a rasterized group moves as one layer. Nested offsets add up: a layer
  // at x 0 in a group at 10 within a group at 5 ends at 15.
  if (dx != 0 || dy != 0) {
    for (Layer& layer : layers) {
      layer.x = saturating_shift(layer.x, dx);
      layer.y = saturating_shift(layer.y, dy);
    }
  }
  return {};
}

}  // namespace

// Children are walked backwards because the stack lists the topmost first, while the compositor
// draws its list from the front, later layers over earlier ones.
std::expected<std::vector<Layer>, OraError> flatten(const StackSpec& stack, bool is_root,
                                                    BudgetedReader& reader) {
  std::vector<Layer> layers;
  for (auto child = stack.children.rbegin(); child != stack.children.rend(); ++child) {
    if (const auto* nested = std::get_if<std::unique_ptr<StackSpec>>(&*child)) {
      auto flattened = flatten(**nested, false, reader);
      if (!flattened) return std::unexpected(flattened.error());
      std::move(flattened->begin(), flattened->end(), std::back_inserter(layers));
      continue;
    }
    auto layer = read_layer(std::get<LayerSpec>(*child).attributes, reader);
    if (!layer) return std::unexpected(layer.error());
    if (*layer) layers.push_back(std::move(**layer));
  }
  // Runs after all children are in, so apply_group sees only plain layers whose inner groups are
  // already resolved. An empty list passes through unchanged.
  if (auto applied = apply_group(stack.attributes, is_root, layers, reader); !applied) {
    return std::unexpected(applied.error());
  }
  return layers;
}

}  // namespace lv_ora::detail
