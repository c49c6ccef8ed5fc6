#pragma once
// Swapping the sides of a picture where it lies, for the EXIF quarter turns: a second picture-sized
// buffer would double the peak memory of decoding a turned photo.

#include <cstddef>
#include <cstdint>

namespace lv_engine {

// Rearranges the `width` x `height` picture of 4-byte pixels at `pixels` into the `height` x
// `width` picture with pixel (x, y) at (y, x). Extra memory stays within a few megabytes whatever
// the size.
void transpose_in_place(std::uint8_t* pixels, std::size_t width, std::size_t height);

}  // namespace lv_engine
