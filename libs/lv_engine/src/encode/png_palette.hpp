#pragma once
// Pieces of the palette PNG writer that have rules of their own.

#include <cstdint>

namespace lv_engine::encode {

// How many pixels the quantiser steps over per pixel it learns from: 1 below a million pixels, then
// one more per million, at most 30, so that training costs about the same for any large picture.
int quantiser_sampling_factor(std::uint64_t pixel_count);

}  // namespace lv_engine::encode
