#pragma once
// How deeply a drawing nests layers that the renderer paints on canvases of their own (group
// opacity, isolation, clip paths, masks, filters, blend modes). Each such layer costs a full-size
// canvas while it is drawn, so the depth bounds the memory of a render.

#include <string_view>

namespace lv_engine::svg {

constexpr int kMaxLayerDepth = 32;

// The deepest nesting in the document, following <use> references and the contents of clip paths and
// masks; capped at kMaxLayerDepth + 1. 0 for text that is not well-formed XML (the renderer then
// reports the error itself).
int layer_depth(std::string_view document);

}  // namespace lv_engine::svg
