#pragma once
// Conversion of pictures with an embedded ICC profile to sRGB (Little CMS 2 underneath; its types stay
// out of this header).

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace lv_engine {

// An open Little CMS profile (`cmsHPROFILE`).
using IccProfileHandle = void*;

// True when the profile maps 20 probe colours (primaries, secondaries, greys, a few mixed colours) to
// sRGB within 1 per channel, so converting would change nothing visible. False when no transform can
// be built.
bool is_identity_to_srgb(IccProfileHandle profile);

// Transforms 8-bit RGBA pixels from `profile` to sRGB in place, on the data-parallel pool; alpha is
// never changed. False, pixels untouched, when the profile is empty or unusable.
bool convert_to_srgb(std::span<const std::uint8_t> profile, std::span<std::uint8_t> pixels);

// What the decoder reports about an embedded profile, and whether the pixels were converted.
struct ColorOutcome {
  std::string description;  // the profile's description, or "embedded" when it cannot be read
  bool converted = false;
};

// The colour step of decoding: describes the profile and, when `convert` is set, the profile is an
// RGB one and not already sRGB, converts the pixels.
ColorOutcome apply_embedded_profile(std::span<const std::uint8_t> profile, std::span<std::uint8_t> pixels,
                                    bool convert);

}  // namespace lv_engine
