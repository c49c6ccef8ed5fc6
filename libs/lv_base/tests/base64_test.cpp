#include "lv_base/base64.hpp"

#include <gtest/gtest.h>

namespace lv_base {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  // The test vectors of RFC 4648, section 10.
  const std::pair<std::string_view, std::string_view> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(base64_encode(bytes_of(plain)), encoded);
    EXPECT_EQ(base64_decode(encoded), bytes_of(plain));
  }
}

TEST(Base64, EveryByteValueSurvivesTheRoundTrip) {
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(255 - i);
  const std::string text = base64_encode(all);
  EXPECT_NE(text.find('+'), std::string::npos);
  EXPECT_NE(text.find('/'), std::string::npos);
  EXPECT_EQ(base64_decode(text), all);
}

TEST(Base64, RefusesEverythingButTheCanonicalForm) {
  const std::string_view refused[] = {
      "Zm8",         // final padding missing
      "Zg",          // both padding characters missing
      "Zm9v\n",      // white space
      "Zm 9v",       //
      "Zm8=Zm8=",    // padding inside
      "Z===",        // too much padding
      "=Zm8",        //
      "Zh==",        // unused bits set: "Zg==" is the one text for "f"
      "Zm9=",        // likewise for "fo"
      "Zm-v",        // URL-safe alphabet
      "Zm_v",        //
      "Zm\xc3\xa9",  // not ASCII
  };
  for (const std::string_view text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(base64_decode(text));
  }
}

}  // namespace
}  // namespace lv_base
