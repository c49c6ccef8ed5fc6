#include "lv_folder/natural_order.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace lv_folder {
namespace {

struct Pair {
  std::string_view a, b;
  std::weak_ordering expected;
};

TEST(NaturalOrder, ComparesDigitRunsAsNumbersAndIgnoresCaseAndSpaces) {
  using std::weak_ordering;
  const Pair cases[] = {
      {"img2.png", "img10.png", weak_ordering::less},
      {"img10.png", "img2.png", weak_ordering::greater},
      {"IMG1.png", "img2.png", weak_ordering::less},
      {"Photo.PNG", "photo.png", weak_ordering::equivalent},
      {"a 1.png", "a1.png", weak_ordering::equivalent},
      {"a\u30001.png", "a1.png", weak_ordering::equivalent},  // ideographic space is white space too
      {"a02.png", "a1.png", weak_ordering::less},             // a leading zero reads as a fraction
      {"a007.png", "a7.png", weak_ordering::less},
      {"a07.png", "a070.png", weak_ordering::less},           // the shorter fraction first
      {"a10.png", "a09.png", weak_ordering::greater},
      {"x12y3", "x12y20", weak_ordering::less},               // equal runs: the comparison goes on
      {"x123", "x124", weak_ordering::less},                  // equal lengths: the first difference
      {"a", "ab", weak_ordering::less},
      {"", "", weak_ordering::equivalent},
      {"\u00C9t\u00E9", "\u00E9T\u00C9", weak_ordering::equivalent},  // beyond ASCII too
      {"\u0130x", "i\u0307x", weak_ordering::equivalent},     // one upper-case letter, two lower-case
      {"b", "a", weak_ordering::greater},
      {"_", "a", weak_ordering::less},                        // by code point once lowered
  };
  for (const Pair& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + std::string(c.b));
    EXPECT_EQ(compare_names(c.a, c.b), c.expected);
  }
}

}  // namespace
}  // namespace lv_folder
