/*
 * Holds colour handling to its contract at three levels: telling a profile that leaves sRGB
 * unchanged from wider ones, converting a pixel buffer in place, and what a decode reports about
 * an embedded profile. The profiles come from fixture files, and pictures are generated and
 * encoded in memory. The first two levels call the colour functions directly. The last goes
 * through decode_bytes, where a profile can be named in the result without its conversion having
 * been applied.
 */
#include "lv_engine/color.hpp"

#include <gtest/gtest.h>
#include <lcms2.h>

#include "lv_engine/decode.hpp"
#include "test_pictures.hpp"

namespace lv_engine {
namespace {

const std::filesystem::path kIcc = std::filesystem::path(LV_FIXTURES_DIR) / "icc";

test::Bytes profile(const char* name) { return test::read_bytes(kIcc / name); }

TEST(IdentityProbe, TellsSrgbFromWiderGamuts) {
  struct Case {
    const char* file;
    bool identity;
  };
  for (const Case& c :
       {Case{"sRGB-v4.icc", true}, Case{"DisplayP3-v4.icc", false}, Case{"AdobeCompat-v4.icc", false}}) {
    SCOPED_TRACE(c.file);
    const test::Bytes bytes = profile(c.file);
    cmsHPROFILE handle = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    ASSERT_NE(handle, nullptr);
    // EXPECT rather than ASSERT, because a failed ASSERT would return before the handle is closed
    // below.
    EXPECT_EQ(is_identity_to_srgb(handle), c.identity);
    cmsCloseProfile(handle);
  }
}

// More pixels than one chunk, each with its own alpha: colours move, alpha stays byte for byte.
TEST(ConvertToSrgb, ChangesColoursAndNeverAlpha) {
  Raster picture = test::gradient(700, 200);
  // 7 shares no factor with 256, so the alphas run through all 256 values before repeating: pixel
  // 36 gets 252 and pixel 37 gets 259 - 256 = 3.
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) picture.rgba[i + 3] = std::uint8_t(i / 4 * 7);
  picture.rgba[0] = 255, picture.rgba[1] = 0, picture.rgba[2] = 0;  // P3 red lies outside sRGB
  const Raster before = picture;
  ASSERT_TRUE(convert_to_srgb(profile("DisplayP3-v4.icc"), picture.rgba));
  for (std::size_t i = 3; i < picture.rgba.size(); i += 4) ASSERT_EQ(picture.rgba[i], before.rgba[i]) << i;
  EXPECT_NE(picture.rgba, before.rgba);
  EXPECT_EQ(picture.rgba[0], 255);
  EXPECT_LT(picture.rgba[1], 255);
}

// An ICC header alone takes 128 bytes, so a profile cut to 60 ends inside it. Both refusals must
// leave the pixels as they were.
TEST(ConvertToSrgb, RefusesEmptyAndCorruptProfiles) {
  Raster picture = test::gradient(16, 16);
  const Raster before = picture;
  test::Bytes corrupt = profile("DisplayP3-v4.icc");
  corrupt.resize(60);
  EXPECT_FALSE(convert_to_srgb({}, picture.rgba));
  EXPECT_FALSE(convert_to_srgb(corrupt, picture.rgba));
  EXPECT_EQ(picture.rgba, before.rgba);
}

// What decoding reports for each kind of embedded profile.
TEST(DecodeColour, ReportsAndConvertsEmbeddedProfiles) {
  const Raster source = test::gradient(40, 30);
  test::Bytes corrupt(128, 0x41);
  struct Case {
    const char* name;
    test::Bytes file;
    bool convert;
    // nullopt means the file carries no profile. One that cannot be read is still reported, as
    // "embedded".
    std::optional<std::string> icc;
    bool converted;
  };
  const Case cases[] = {
      {"sRGB PNG", test::png_bytes(source, {.icc_profile = profile("sRGB-v4.icc")}), true, "sRGB", false},
      {"P3 PNG", test::png_bytes(source, {.icc_profile = profile("DisplayP3-v4.icc")}), true, "sP3", true},
      {"P3 PNG, conversion off", test::png_bytes(source, {.icc_profile = profile("DisplayP3-v4.icc")}), false,
       "sP3", false},
      {"grey JPEG, grey profile",
       test::jpeg_bytes(source, {.grey = true, .icc_profile = profile("sGrey-v4.icc")}), true, "sGry", false},
      {"corrupt profile", test::jpeg_bytes(source, {.icc_profile = corrupt}), true, "embedded", false},
      {"no profile", test::png_bytes(source), true, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_bytes(c.file, {.max_pixels = 268'435'456, .convert_icc = c.convert});
    ASSERT_TRUE(decoded) << decoded.error().text();
    EXPECT_EQ(decoded->source.icc_profile, c.icc);
    EXPECT_EQ(decoded->source.color_converted, c.converted);
    // PNG is lossless and this profile needs no conversion, so the pixels must match exactly.
    if (std::string_view(c.name) == "sRGB PNG") {
      EXPECT_EQ(decoded->raster.rgba, source.rgba);
    }
  }
}

}  // namespace
}  // namespace lv_engine
