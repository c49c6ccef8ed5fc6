#pragma once
// Telling memory exhaustion apart from a crash. Under an address-space limit an allocation fails
// with a null pointer; the libraries the renderer uses (glib, the renderer's own runtime) abort on
// that, C++ code throws. Every failed allocation is noted, and an abort or a fault after one ends the
// helper with helper::kExitOutOfMemory instead of the signal.

namespace lv_svg_render {

void report_exhaustion_as_out_of_memory();
// Whether an allocation has failed since the start.
bool allocation_failed();

}  // namespace lv_svg_render
