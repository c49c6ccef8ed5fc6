/*
 * Checks the compact text written for a JSON value: key order, number form, and what happens to
 * values JSON cannot express. Some results are parsed again to show that nothing was lost.
 */
#include "lv_base/json_write.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

namespace lv_base::json {
namespace {

TEST(CompactText, KeepsInsertionOrderWithoutWhiteSpace) {
  Json record = Json::object();
  record["x"] = 10.0;
  record["y"] = 20.5;
  record["width"] = 3;
  record["label"] = Json::array({"a", nullptr, true});
  EXPECT_EQ(to_compact_text(record), R"({"x":10.0,"y":20.5,"width":3,"label":["a",null,true]})");
}

TEST(CompactText, WritesFloatsInTheirShortestRoundTripForm) {
  struct Case {
    double value;
    std::string_view text;
  };
  // Whole doubles keep a ".0", so they read back as floating point. NaN and the infinities have no
  // JSON form and become null.
  const Case cases[] = {
      {0.0, "0.0"},
      {45.0, "45.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {1e21, "1e+21"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_compact_text(Json(c.value)), c.text) << c.value;
    // Values written as null cannot be read back as a double.
    if (std::isfinite(c.value)) {
      EXPECT_EQ(parse_strict(c.text)->get<double>(), c.value);
    }
  }
}

TEST(CompactText, ReplacesInvalidUtf8InsteadOfFailing) {
  Json name = std::string("photo-\xff.png");
  // The byte FF cannot occur in UTF-8; it is replaced by U+FFFD, whose encoding is EF BF BD.
  EXPECT_EQ(to_compact_text(name), "\"photo-\xEF\xBF\xBD.png\"");
}

TEST(CompactText, IsStableForTheSameValue) {
  auto value = parse_strict(R"({"b":[1,2.5,{"c":null}],"a":"x"})");
  ASSERT_TRUE(value);
  EXPECT_EQ(to_compact_text(*value), R"({"b":[1,2.5,{"c":null}],"a":"x"})");
  EXPECT_EQ(to_compact_text(*value), to_compact_text(Json(*value)));
}

}  // namespace
}  // namespace lv_base::json
