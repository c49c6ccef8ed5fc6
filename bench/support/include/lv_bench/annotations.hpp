#pragma once
// The annotations the benchmarks draw on the 4K screenshot: 200 of them, every kind in turn (arrows,
// boxes, ellipses, texts, markers, stamps, emoji, highlights, redactions of each method and shape,
// pasted pictures, pen strokes), placed and sized as on a real screenshot. The same list every time.

#include <vector>

#include "lv_annotate/annotation.hpp"

namespace lv_bench {

std::vector<lv_annotate::model::Annotation> mixed_annotations();

}  // namespace lv_bench
