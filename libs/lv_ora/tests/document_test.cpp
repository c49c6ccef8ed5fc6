/*
 * Tables of inputs and exact expected results cover the texts an OraError shows, the mapping
 * between composite-op strings and Blend values, and the budgets derived from a pixel limit. The
 * tests share no state, and their loops use EXPECT, so one wrong row does not hide the rows after
 * it.
 */
#include "lv_ora/document.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace lv_ora {
namespace {

TEST(OraError, EachKindShowsItsOwnPrefix) {
  const struct {
    OraError error;
    std::string text;
  } cases[] = {
      {OraError::io(lv_base::IoError{std::make_error_code(std::errc::io_error), "disk gone"}),
       "I/O error: disk gone"},
      {OraError::zip("bad central directory"), "ZIP error: bad central directory"},
      {OraError::png("truncated"), "PNG error: truncated"},
      {OraError::xml("no stack"), "invalid stack.xml: no stack"},
      {OraError::invalid("canvas has zero size"), "invalid OpenRaster file: canvas has zero size"},
      {OraError::unsafe_path("../x.png"), "unsafe entry path in stack.xml: \"../x.png\""},
      {OraError::limit("too many layers"), "limit exceeded: too many layers"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.text(), c.text);
}

// Control and invisible formatting characters must come out as visible escapes, while printable
// non-ASCII letters stay as they are. The bytes C2 85 are valid UTF-8 for U+0085 and are escaped
// as one character; FF and C0 are not valid UTF-8 and each becomes one U+FFFD.
TEST(OraError, UnsafePathIsQuotedWithEscapes) {
  const struct {
    std::string src;
    std::string shown;
  } cases[] = {
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\t\r\n", R"("\t\r\n")"},
      {std::string("x\0y", 3), R"("x\0y")"},
      {"\x01\x1b\x7f", R"("\u{1}\u{1b}\u{7f}")"},
      {"a\u200Eb\u2028c\uFEFF", R"("a\u{200e}b\u{2028}c\u{feff}")"},
      {"\u00C9t\u00E9/\u65E5.png", "\"\u00C9t\u00E9/\u65E5.png\""},
      {"\xC2\x85", R"("\u{85}")"},
      {"a\xFF\xC0z", "\"a\uFFFD\uFFFDz\""},
      {"'", "\"'\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OraError::unsafe_path(c.src).text(), "unsafe entry path in stack.xml: " + c.shown) << c.src;
  }
}

TEST(Blend, OpNamesMatchExactly) {
  const struct {
    std::string op;
    std::optional<Blend> blend;
  } cases[] = {
      {"svg:src-over", Blend::Normal},
      {"svg:multiply", Blend::Multiply},
      {"svg:screen", Blend::Screen},
      {"SVG:multiply", std::nullopt},
      {" svg:screen", std::nullopt},
      {"svg:overlay", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(blend_from_op(c.op), c.blend) << c.op;
  // Checks that op_name and blend_from_op are inverses, so a mode that is written reads back as
  // itself.
  for (Blend b : {Blend::Normal, Blend::Multiply, Blend::Screen}) EXPECT_EQ(blend_from_op(op_name(b)), b);
}

TEST(Limits, ByteBudgetIsEightPerPixelWithinBounds) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  // The rows cover the plain product, the floor and the cap. 20 Mi pixels times 8 give 160 MiB;
  // 1000 pixels would give 8000 bytes and are raised to 64 MiB; 1024 Mi pixels would give 8192 MiB
  // and are cut to 4096 MiB. For the largest row the product does not fit in 64 bits, and the cap
  // must still come out.
  const struct {
    std::uint64_t pixels;
    std::uint64_t bytes;
  } cases[] = {
      {268'435'456, 2048 * kMiB}, {1000, 64 * kMiB},
      {1024 * kMiB, 4096 * kMiB}, {std::numeric_limits<std::uint64_t>::max() / 4, 4096 * kMiB},
      {20 * kMiB, 160 * kMiB},
  };
  for (const auto& c : cases) {
    const Limits limits = Limits::for_pixel_limit(c.pixels);
    EXPECT_EQ(limits.max_pixels, c.pixels);
    EXPECT_EQ(limits.max_layers, 256u);
    EXPECT_EQ(limits.max_bytes, c.bytes) << c.pixels;
  }
}

}  // namespace
}  // namespace lv_ora
