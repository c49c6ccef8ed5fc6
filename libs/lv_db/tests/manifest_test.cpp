/*
 * Fixes the JSON text form of a manifest in both directions: what manifest_text writes, and what
 * parse_manifest accepts or refuses and with which message. The parser's result holds either a
 * manifest or an error text, so the tests check which one it is before they read it. Everything
 * works on strings in memory.
 */
#include "lv_db/manifest.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace lv_db::recovery {
namespace {

using lv_base::json::Json;

// The first item fills every optional field and the second leaves them all empty, so the round
// trip covers both the value and the null form of each.
Manifest sample() {
  Manifest m;
  m.session_id = "42-main-1000";
  m.pid = 42;
  m.window = "main";
  m.created_ms = 1000;
  m.updated_ms = 2000;
  m.items.push_back({"k1", "/src/a.png", "a.png", Json::parse(R"([{"kind":"rect","x":1.5}])"),
                     Json::parse(R"({"x":0,"y":0,"width":5,"height":5})"), 7, 123, 456, "img-7.png"});
  m.items.push_back({"k2", {}, "b", Json(nullptr), Json(nullptr), {}, {}, {}, {}});
  return m;
}

TEST(Manifest, WritesEveryKeyInOrderPrettyPrinted) {
  Manifest m;
  m.session_id = "s";
  m.window = "w";
  m.items.push_back({"k", {}, "f", Json::array(), Json::object(), {}, {}, {}, {}});
  // Compares the whole text, so key order, two-space indent, null for an empty optional and the
  // lack of a final newline are all part of the format.
  EXPECT_EQ(manifest_text(m), R"({
  "version": 1,
  "sessionId": "s",
  "pid": 0,
  "window": "w",
  "createdMs": 0,
  "updatedMs": 0,
  "items": [
    {
      "key": "k",
      "sourcePath": null,
      "fileName": "f",
      "annotations": [],
      "crop": {},
      "imageDocId": null,
      "sourceModifiedMs": null,
      "sourceSize": null,
      "imageFile": null
    }
  ]
})");
}

TEST(Manifest, ReadsBackWhatItWrote) {
  auto back = parse_manifest(manifest_text(sample()));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, sample());
}

TEST(Manifest, ReadingRules) {
  // Left open after the last comma: each case appends its items and the closing brace. Adding
  // "pid":3 after them makes the second pid of the duplicate case.
  const std::string head = R"({"version":1,"sessionId":"s","pid":1,"window":"w","createdMs":1,"updatedMs":2,)";
  struct Case {
    const char* name;
    std::string text;
    const char* error;  // empty: reads
  };
  // 4294967296 is 2^32, one more than a u32 can hold.
  const Case cases[] = {
      {"extra keys at both levels", head + R"("items":[{"key":"k","fileName":"f","x":1}],"extra":[]})", ""},
      {"no pid", R"({"version":1,"sessionId":"s","window":"w","createdMs":1,"updatedMs":2,"items":[]})",
       "missing field `pid`"},
      {"item without fileName", head + R"("items":[{"key":"k"}]})", "missing field `fileName`"},
      {"key twice", head + R"("items":[],"pid":3})", "duplicate field `pid`"},
      {"negative time", R"({"version":1,"sessionId":"s","pid":1,"window":"w","createdMs":-1,"updatedMs":2,"items":[]})",
       "invalid value: integer `-1`, expected u64"},
      {"fractional doc id", head + R"("items":[{"key":"k","fileName":"f","imageDocId":1.5}]})",
       "invalid type: floating point `1.5`, expected u64"},
      {"pid beyond u32", R"({"version":1,"sessionId":"s","pid":4294967296,"window":"w","createdMs":1,"updatedMs":2,"items":[]})",
       "invalid value: integer `4294967296`, expected u32"},
      {"item as array", head + R"("items":[["k",null,"f"]]})", "invalid type: sequence, expected struct ManifestItem"},
      {"not an object", "[1]", "invalid type: sequence, expected struct Manifest"},
      {"nonsense", "hello", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = parse_manifest(c.text);
    // Null asks only for a failure and leaves the wording open. It has to be tested first, because
    // a std::string must not be built from a null pointer.
    if (c.error == nullptr) {
      EXPECT_FALSE(read);
    } else if (std::string(c.error).empty()) {
      ASSERT_TRUE(read) << read.error();
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), c.error);
    }
  }
  // Missing annotations read as JSON null and a null sourcePath as an empty optional, whereas a
  // missing fileName is an error.
  auto absent = parse_manifest(head + R"("items":[{"key":"k","fileName":"f","sourcePath":null}]})");
  ASSERT_TRUE(absent);
  EXPECT_TRUE(absent->items[0].annotations.is_null());
  EXPECT_FALSE(absent->items[0].source_path);
}

}  // namespace
}  // namespace lv_db::recovery
