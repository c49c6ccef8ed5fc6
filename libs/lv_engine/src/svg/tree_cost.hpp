#pragma once
// What a drawing's element tree costs to draw, read before any canvas exists. Layers that the
// renderer paints on canvases of their own (group opacity, isolation, clip paths, masks, filters,
// blend modes) each cost a full-size canvas while drawn, so their nesting bounds a render's memory;
// <use> references copy what they point at, so a few lines can stand for millions of elements.

#include <cstdint>
#include <string_view>

namespace lv_engine::svg {

constexpr int kMaxLayerDepth = 32;

struct TreeCost {
  // Elements once every <use> is replaced by what it refers to; counting stops one past the budget.
  std::uint64_t expanded_elements = 0;
  // The deepest layer nesting, following <use> references and the contents of clip paths and masks;
  // capped at kMaxLayerDepth + 1. Only measured when the expanded elements are within the budget.
  int layer_depth = 0;
};

// Zero costs for text that is not well-formed XML (the renderer then reports the error itself).
TreeCost tree_cost(std::string_view document, std::uint64_t element_budget);

}  // namespace lv_engine::svg
