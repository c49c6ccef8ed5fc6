/*
 * Checks the two sources of emoji pictures: bitmaps registered at run time under a key, and the
 * built-in SVG drawings, which are parsed on demand and cached. Registration is tested through the
 * free functions, whose store outlives a single test, so the tests use keys of their own; the
 * limit on entries is tested on a separate registry. Drawings are rendered through a transform
 * into a pixmap and judged by single pixels or by counts of pixels. The built-in set is checked
 * for its keys, its documents and what every drawing shows.
 */
#include "lv_annotate/emoji.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ranges>
#include <set>

#include "emoji/builtin.hpp"
#include "emoji/sources.hpp"
#include "png_fixtures.hpp"

namespace lv_annotate::emoji {
namespace {

using raster::Pixmap;
using raster::Transform;
using namespace raster::testing;

constexpr std::string_view kSquareMessage = "emoji bitmap must be square, at most 1024 px";

// The key is judged before the bitmap: the row with a 65-byte key and no bitmap bytes at all must
// report the key. The limits are tried on both sides, 64 and 65 bytes for the key, 1024 and 1025
// pixels for the side.
TEST(SetNativeEmoji, RefusesBadKeysAndBitmapsInTheirOrder) {
  const auto small = solid_png(8, 8, {255, 0, 0, 255});
  const std::vector<std::uint8_t> jpeg{0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F', 0};
  struct Case {
    const char* name;
    std::string key;
    std::vector<std::uint8_t> png;
    std::string error;  // empty: accepted; ending in ": ": a decoder message follows
  };
  const Case cases[] = {
      {"empty key", "", small, "invalid emoji id"},
      {"65-byte key", std::string(65, 'k'), small, "invalid emoji id"},
      {"the key is checked before the bitmap", std::string(65, 'k'), {}, "invalid emoji id"},
      {"64-byte key", std::string(64, 'k'), small, ""},
      {"no bytes", "k", {}, "emoji bitmap: "},
      {"a JPEG", "k", jpeg, "emoji bitmap: "},
      {"pixel data cut short", "k", header_only_png(8, 8), "emoji bitmap: "},
      {"1025 by 1025", "k", solid_png(1025, 1025, {0, 0, 255, 255}), std::string(kSquareMessage)},
      {"100 by 99", "k", solid_png(100, 99, {0, 0, 255, 255}), std::string(kSquareMessage)},
      // Refused from the header: the pixels of 60000 x 60000 are never allocated.
      {"a huge header", "k", header_only_png(60000, 60000), std::string(kSquareMessage)},
      {"1024 by 1024", "k", solid_png(1024, 1024, {0, 0, 255, 255}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = set_native_emoji(c.key, c.png);
    if (c.error.empty()) {
      EXPECT_TRUE(result);
      EXPECT_TRUE(native(c.key));
    } else if (c.error.ends_with(": ")) {
      ASSERT_FALSE(result);
      EXPECT_TRUE(result.error().starts_with(c.error)) << result.error();
      // A longer text than the prefix shows that the decoder's own message was appended.
      EXPECT_GT(result.error().size(), c.error.size());
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), c.error);
    }
  }
}

// A bitmap of 4 by 3 is refused for not being square. The refusal must neither replace an entry
// that exists nor create one for a new key.
TEST(SetNativeEmoji, AFailedRegistrationKeepsTheEarlierBitmap) {
  ASSERT_TRUE(set_native_emoji("kept", solid_png(4, 4, {0, 255, 0, 255})));
  const auto before = native("kept");
  ASSERT_TRUE(before);
  EXPECT_FALSE(set_native_emoji("kept", solid_png(4, 3, {0, 0, 255, 255})));
  EXPECT_EQ(native("kept"), before);
  EXPECT_FALSE(set_native_emoji("never", solid_png(4, 3, {0, 0, 255, 255})));
  EXPECT_FALSE(native("never"));
}

TEST(SetNativeEmoji, StoresPremultipliedPixelsUnderTheExactKey) {
  ASSERT_TRUE(set_native_emoji(" Mixed Case ", solid_png(2, 2, {200, 100, 50, 128})));
  const auto bitmap = native(" Mixed Case ");
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->width, 2u);
  // Colours are scaled by alpha when stored: 200 × 128 / 255 gives 100, 100 gives 50 and 50 gives
  // 25, while alpha stays 128.
  EXPECT_EQ(std::vector<std::uint8_t>(bitmap->data.begin(), bitmap->data.begin() + 4),
            (std::vector<std::uint8_t>{100, 50, 25, 128}));
  // Neither case nor the surrounding spaces are normalised on lookup.
  EXPECT_FALSE(native(" mixed case "));
  EXPECT_FALSE(native("Mixed Case"));
}

// Each call makes a new object, so comparing the pointers tells one entry from another although
// the pixels are the same.
std::shared_ptr<const Bitmap> one_pixel() {
  return std::make_shared<const Bitmap>(Pixmap::transparent(1, 1));
}

TEST(NativeRegistry, ANewKeyBeyond512EmptiesItAndAKnownKeyDoesNot) {
  NativeRegistry registry(kMaxNativeEntries);
  EXPECT_FALSE(registry.get("k0"));
  for (int i = 0; i < 512; ++i) registry.put("k" + std::to_string(i), one_pixel());
  ASSERT_EQ(registry.size(), 512u);

  // Replacing a known key in a full registry must not count as growth: the size stays 512 and the
  // other entries survive.
  const auto replacement = one_pixel();
  registry.put("k7", replacement);
  EXPECT_EQ(registry.size(), 512u);
  EXPECT_EQ(registry.get("k7"), replacement);
  EXPECT_TRUE(registry.get("k511"));

  // This handle is taken before the overflow on purpose. Putting k512 clears all 512 entries and
  // leaves just the new one, yet the shared pointer keeps the old bitmap alive for whoever still
  // holds it.
  const auto kept_by_a_render = registry.get("k0");
  registry.put("k512", one_pixel());
  EXPECT_EQ(registry.size(), 1u);
  EXPECT_TRUE(registry.get("k512"));
  EXPECT_FALSE(registry.get("k0"));
  EXPECT_EQ(kept_by_a_render->width, 1u);  // what was handed out stays valid
}

// A disc of radius 8 in the middle of a 32 by 32 frame, so the expected pixels can be worked out
// by hand.
constexpr std::string_view kRedDisc =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32" fill="none">)"
    R"(<circle cx="16" cy="16" r="8" fill="#ff0000"/></svg>)";

// Stands in for the built-in documents with three outcomes: a valid drawing, a document that is
// cut off and cannot be parsed, and a key that is not known.
std::optional<std::string_view> test_documents(std::string_view key) {
  if (key == "disc") return kRedDisc;
  if (key == "broken") return "<svg";
  return std::nullopt;
}

TEST(DrawingCache, ParsesOnceAndAnswersOnlyItsOwnKeys) {
  DrawingCache cache(test_documents);
  const auto first = cache.get("disc");
  ASSERT_TRUE(first);
  // The same pointer on the second request shows that the drawing was not parsed again.
  EXPECT_EQ(cache.get("disc"), first);
  EXPECT_EQ(first->width(), 32);
  EXPECT_EQ(first->height(), 32);
  EXPECT_FALSE(cache.get("broken"));
  // Asking twice covers the answer after a failed parse as well as the first attempt.
  EXPECT_FALSE(cache.get("broken"));
  EXPECT_FALSE(cache.get("DISC"));
  EXPECT_FALSE(cache.get("elsewhere"));
}

// Gives the bytes as the pixmap holds them, with colour still premultiplied by alpha.
std::array<std::uint8_t, 4> px(const Pixmap& map, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = map.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// The placement doubles the drawing and shifts it by -12, so the centre lands at 2 × 16 - 12 = 20
// and the disc reaches from 4 to 36. In column 20, row 5 is therefore inside and row 2 outside.
TEST(Drawing, RendersPremultipliedThroughThePlacementOverWhatIsThere) {
  const auto drawing = Drawing::parse(kRedDisc);
  ASSERT_TRUE(drawing);
  Pixmap map = Pixmap::transparent(40, 40);
  std::fill(map.data.begin(), map.data.begin() + 4, 0);
  for (int c : {2, 3}) map.data[c] = 255;                 // an opaque blue pixel in the corner stays
  drawing->render(map, Transform{2, 0, 0, 2, -12, -12});  // the disc: centre (20, 20), radius 16
  EXPECT_EQ(px(map, 20, 20), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(px(map, 20, 5), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(px(map, 20, 2), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(px(map, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  const auto edge = px(map, 20, 3);  // anti-aliased: premultiplied, so red never exceeds alpha
  EXPECT_LE(edge[0], edge[3]);
}

TEST(Drawing, TilesGiveTheSamePixelsAsOneSurface) {
  const auto drawing = Drawing::parse(kRedDisc);
  ASSERT_TRUE(drawing);
  // After the turn about its centre and the scaling by 1.7 the disc is about 27 pixels wide, so it
  // cannot fit into one tile of 16 and must be joined from several. Neither side of the map is a
  // multiple of 16.
  const Transform turned = Transform::rotate_about(30, 16, 16).then(Transform{1.7f, 0, 0, 1.7f, 3, 5});
  Pixmap whole = Pixmap::transparent(61, 53), tiled = Pixmap::transparent(61, 53);
  drawing->render(whole, turned);
  drawing->render(tiled, turned, 16);
  // Without this check two blank maps would agree and the comparison would pass.
  EXPECT_NE(whole.data, Pixmap::transparent(61, 53).data);
  // Cairo's edge coverage shifts by a few levels with the surface's origin; a misplaced tile would move
  // whole edges.
  for (std::size_t i = 0; i < whole.data.size(); ++i) {
    ASSERT_NEAR(whole.data[i], tiled.data[i], 12) << "pixel " << i / 4 % 61 << "," << i / 4 / 61;
  }
}

TEST(BuiltinEmoji, KeysAreDistinctLowerCaseCodePoints) {
  const std::set<std::string_view> distinct(kBuiltinKeys.begin(), kBuiltinKeys.end());
  EXPECT_EQ(distinct.size(), kBuiltinCount);
  int below_10000 = 0;
  for (const std::string_view key : kBuiltinKeys) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(key.size() == 4 || key.size() == 5);
    EXPECT_NE(key.front(), '0');
    EXPECT_TRUE(
        std::ranges::all_of(key, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
    // With no leading zero, four digits mean a code point below 10000 hexadecimal, and five digits
    // one at or above it.
    below_10000 += key.size() == 4;
  }
  EXPECT_EQ(below_10000, 38);
}

// Each key has its drawing under emoji/, and every drawing there belongs to a key.
TEST(BuiltinEmoji, EveryKeyHasItsDocumentAndNoDocumentIsStray) {
  for (const std::string_view key : kBuiltinKeys) EXPECT_TRUE(builtin_document(key)) << key;
  for (const EmbeddedDocument& document : embedded_documents()) {
    EXPECT_NE(std::ranges::find(kBuiltinKeys, document.name), kBuiltinKeys.end()) << document.name;
  }
  // The equal count completes the two loops: it also rules out a document that is embedded twice
  // under one name.
  EXPECT_EQ(embedded_documents().size(), kBuiltinCount);
}

// The lookup takes the key as it is spelled: upper case, a prefix, a padding zero or a trailing
// space all find nothing.
TEST(BuiltinEmoji, TreeIsCachedAndMatchesTheKeyExactly) {
  const auto face = tree("1f600");
  ASSERT_TRUE(face);
  EXPECT_EQ(tree("1f600"), face);
  for (const std::string_view other : {"1F600", "U+1f600", "01f600", "1f600 ", ""}) {
    EXPECT_FALSE(tree(other)) << other;
  }
}

// Every built-in drawing parses, fills the 32 x 32 frame it declares, and shows real colour in it.
TEST(BuiltinEmoji, EveryDrawingRendersVisiblePixelsInsideItsFrame) {
  for (const std::string_view key : kBuiltinKeys) {
    SCOPED_TRACE(key);
    const auto drawing = tree(key);
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->width(), 32);
    EXPECT_EQ(drawing->height(), 32);
    // Drawn at twice its size in the middle of a larger map: whatever reaches past the frame is cut.
    Pixmap map = Pixmap::transparent(96, 96);
    // Scale 2 and offset 16 put the frame on pixels 16 to 79 in both directions. Its edges fall on
    // whole pixels, so not even a faint pixel is allowed outside.
    drawing->render(map, Transform{2, 0, 0, 2, 16, 16});
    int visible = 0, outside = 0, not_white = 0;
    for (std::uint32_t y = 0; y < 96; ++y) {
      for (std::uint32_t x = 0; x < 96; ++x) {
        const auto p = px(map, x, y);
        const bool inside = x >= 16 && x < 80 && y >= 16 && y < 80;
        if (!inside) {
          outside += p[3] != 0;
          continue;
        }
        if (p[3] < 128) continue;
        ++visible;
        not_white += p[0] < 230 || p[1] < 230 || p[2] < 230;
      }
    }
    EXPECT_EQ(outside, 0);
    // Of the 4096 pixels in the frame at least 409 must be half opaque or more, and at least 204
    // of those must have a channel below 230, which a blank or purely white drawing would fail.
    EXPECT_GE(visible, 64 * 64 / 10);
    EXPECT_GE(not_white, 64 * 64 / 20);
  }
}

// The hands that point: a fingertip end is narrow and the fist end is wide, so of the first and
// last eighth of the drawing's reach along its axis, the one with fewer opaque pixels is where it points.
TEST(BuiltinEmoji, PointingHandsPointTheirWay) {
  struct Case {
    const char* key;
    bool horizontal;
    bool towards_start;  // left or up
  };
  const Case cases[] = {
      {"1f446", false, true}, {"1f447", false, false}, {"1f448", true, true}, {"1f449", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const auto drawing = tree(c.key);
    ASSERT_TRUE(drawing);
    Pixmap map = Pixmap::transparent(128, 128);
    drawing->render(map, Transform{4, 0, 0, 4, 0, 0});
    // Counts opaque pixels per column for a hand that points sideways and per row for one that
    // points up or down. Scale 4 makes the 32-unit frame fill the 128 lines exactly.
    std::vector<int> opaque_per_line(128, 0);
    for (std::uint32_t y = 0; y < 128; ++y)
      for (std::uint32_t x = 0; x < 128; ++x)
        if (px(map, x, y)[3] >= 128) ++opaque_per_line[c.horizontal ? x : y];
    const auto first = std::ranges::find_if(opaque_per_line, [](int n) { return n > 0; });
    const auto last =
        std::ranges::find_if(opaque_per_line | std::views::reverse, [](int n) { return n > 0; });
    ASSERT_NE(first, opaque_per_line.end());
    const int begin = int(first - opaque_per_line.begin()), end = int(opaque_per_line.rend() - last);
    const int band = (end - begin) / 8;
    int start_side = 0, end_side = 0;
    for (int i = 0; i < band; ++i)
      start_side += opaque_per_line[begin + i], end_side += opaque_per_line[end - 1 - i];
    // The comparisons are strict, so equal sides fail, as would a drawing under 8 lines long,
    // whose bands are empty.
    if (c.towards_start) {
      EXPECT_LT(start_side, end_side);
    } else {
      EXPECT_GT(start_side, end_side);
    }
  }
}

}  // namespace
}  // namespace lv_annotate::emoji
