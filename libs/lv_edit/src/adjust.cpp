/*
 * Turns exposure, temperature, brightness and contrast into one tone table per colour channel,
 * then runs the picture through the tables band by band. Saturation cannot live in a table,
 * because it needs all three channels of a pixel, so it is mixed in after the look-ups. Values
 * stay floats until the final byte, so rounding to bytes happens once.
 */
#include "lv_edit/adjust.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include "byte_rounding.hpp"

namespace lv_edit::adjust {
namespace {

using ToneTable = std::array<float, 256>;

constexpr std::uint32_t kBandRows = 64;

float srgb_to_linear(float x) { return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f); }

float linear_to_srgb(float v) {
  return v <= 0.0031308f ? v * 12.92f : std::pow(v, 0.41666666f) * 1.055f - 0.055f;
}

// All curve work happens here, once per entry, so a pixel costs three look-ups. A neutral stage is
// skipped rather than run as an identity, which would not give back every value exactly.
ToneTable channel_lut(float exposure, float gain, float brightness, float contrast) {
  // The stages run in a fixed order, and light above 1 is clipped before brightness and contrast,
  // which therefore cannot bring it back. An exposure of 50 doubles the light.
  ToneTable table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    float value = static_cast<float>(i) / 255.0f;
    if (exposure != 0.0f || gain != 1.0f) {
      // Exposure and white balance scale light, so they act on linear values, not on encoded ones.
      const float light =
          std::clamp(srgb_to_linear(value) * (gain * std::exp2(exposure / 50.0f)), 0.0f, 1.0f);
      value = linear_to_srgb(light);
    }
    // A power curve keeps black and white in place: brightness 100 gives the exponent 0.5, so 0.25
    // becomes 0.5. The value is never negative here, as the power needs.
    if (brightness != 0.0f) value = std::pow(value, std::exp2(brightness / -100.0f));
    // Contrast pivots on mid-grey: at 50 the slope is 2, so 0.6 becomes 0.7 and 0.75 reaches 1.
    if (contrast != 0.0f) value = (value - 0.5f) * std::exp2(contrast / 50.0f) + 0.5f;
    table[i] = std::clamp(value, 0.0f, 1.0f);
  }
  return table;
}

bool in_range(float value) { return std::isfinite(value) && std::abs(value) <= 100.0f; }

}  // namespace

EditResult adjust(const RgbaRaster& picture, const EditOp::Adjust& values, std::uint64_t limit,
                  const EditContext& context) {
  const std::array<float, 5> all{values.exposure, values.temperature, values.brightness, values.contrast,
                                 values.saturation};
  if (!std::all_of(all.begin(), all.end(), in_range))
    return std::unexpected(EditError::invalid("adjustments must be between -100 and 100"));
  if (auto fits = check_pixel_limit(picture.width, picture.height, limit); !fits)
    return std::unexpected(fits.error());
  // All-neutral values give an exact copy, but only after the limit check, so an oversized picture
  // is still refused.
  if (std::all_of(all.begin(), all.end(), [](float v) { return v == 0.0f; })) return EditOutput{picture, {}};

  // Temperature 100 gives a shift of 0.2: red light is scaled by 1.2, blue by 0.8, and green is
  // left alone.
  const float shift = values.temperature * 0.2f / 100.0f;
  const float saturation = values.saturation / 100.0f;
  const float k = 1.0f + saturation;
  const ToneTable red = channel_lut(values.exposure, 1.0f + shift, values.brightness, values.contrast);
  const ToneTable green = channel_lut(values.exposure, 1.0f, values.brightness, values.contrast);
  const ToneTable blue = channel_lut(values.exposure, 1.0f - shift, values.brightness, values.contrast);

  RgbaRaster out = raster::blank(picture.width, picture.height);
  if (out.width == 0 || out.height == 0) return EditOutput{std::move(out), {}};

  const std::size_t row_bytes = std::size_t{picture.width} * 4;
  auto done =
      run_bands(context, picture.height, kBandRows, "Adjust", [&](std::uint32_t first, std::uint32_t end) {
        const std::uint8_t* from = picture.rgba.data() + first * row_bytes;
        std::uint8_t* to = out.rgba.data() + first * row_bytes;
        const std::size_t bytes = (end - first) * row_bytes;
        for (std::size_t i = 0; i < bytes; i += 4) {
          std::array<float, 3> rgb{red[from[i]], green[from[i + 1]], blue[from[i + 2]]};
          if (saturation != 0.0f) {
            const float luma = (0.2126f * rgb[0] + 0.7152f * rgb[1]) + 0.0722f * rgb[2];
            // Each channel moves away from or toward the pixel's luma: k is 0 at -100, which
            // leaves grey, and 2 at 100.
            for (float& c : rgb) c = std::clamp(k * (c - luma) + luma, 0.0f, 1.0f);
          }
          for (std::size_t c = 0; c < 3; ++c) to[i + c] = to_byte(rgb[c] * 255.0f);
          to[i + 3] = from[i + 3];
        }
      });
  if (!done) return std::unexpected(done.error());
  return EditOutput{std::move(out), {}};
}

}  // namespace lv_edit::adjust
