#include "documents/json_values.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace lv_app_lib::documents {
namespace {

std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Values and keys, containers included; brackets and escapes inside strings are text. Fed whole and
// one byte at a time, so that no token is lost where the text is cut.
TEST(JsonValueCounter, CountsValuesAndKeysWhereverTheTextIsCut) {
  const std::pair<std::string_view, std::uint64_t> cases[] = {
      {"", 0},
      {"[]", 1},
      {"[[],{}]", 3},
      {R"({"a": [1, true, null, -2.5e3]})", 7},
      {R"(["a,b:[{", "x\"]", "\\"])", 4},
      {"[ 12 , 345\n,\t6789 ]", 4},
      {R"({"k":{"x":1,"y":2}})", 7},
  };
  for (const auto& [text, expected] : cases) {
    JsonValueCounter whole;
    whole.feed(bytes(text));
    EXPECT_EQ(whole.count(), expected) << text;
    JsonValueCounter pieces;
    for (std::size_t i = 0; i < text.size(); ++i) pieces.feed(bytes(text.substr(i, 1)));
    EXPECT_EQ(pieces.count(), expected) << text;
  }
}

}  // namespace
}  // namespace lv_app_lib::documents
