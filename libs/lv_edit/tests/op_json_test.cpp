// The JSON form of an edit operation: both forms, and the first problem reported with its exact text.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "lv_base/json_read.hpp"
#include "lv_base/json_write.hpp"
#include "lv_edit/error.hpp"
#include "lv_edit/op.hpp"

namespace lv_edit {
namespace {

using lv_base::json::Json;

// Reads operations from JSON text and compares either the value or the exact refusal. read parses
// the text strictly and then has read_json fill an EditOp, handing on the error of whichever step
// fails. refusal reduces that outcome to one string, so the table of bad inputs can be checked
// with a plain comparison. The last tests go the other way and check the text written for points,
// method names and edit errors.
lv_base::json::Read<EditOp> read(const std::string& text) {
  auto value = lv_base::json::parse_strict(text);
  // Each input here is meant to be well-formed JSON, so a parse error fails the test even when a
  // refusal is expected. The expectation does not stop the function, hence the return that follows
  // it.
  EXPECT_TRUE(value) << text;
  if (!value) return std::unexpected(value.error());
  EditOp op;
  // The operation is filled in place and returned only on success, so a partly read one never
  // reaches a test.
  if (auto status = read_json(*value, op, {}); !status) return std::unexpected(status.error());
  return op;
}

std::string refusal(const std::string& text) {
  auto op = read(text);
  // An input that is wrongly accepted gives a text such as "read as resize", which matches no
  // expected message and shows in the failure what was read.
  return op ? std::string("read as ") + std::string(op->name()) : op.error().message;
}

TEST(EditOpJson, ReadsEachOperationFromEitherForm) {
  struct Case {
    const char* json;
    EditOp expected;
  };
  // In the object form keys may come in any order, and keys the operation does not use are ignored
  // whatever their type, as with the null width on clear. The array form gives the tag and then
  // the fields in declared order. Records inside choose their form separately, so one quad mixes
  // both. Reading checks types, not sense: a radius of -3 and a saturation of 1000 are accepted
  // here.
  const Case cases[] = {
      {R"({"op":"rotate","quarterTurns":1})", {EditOp::Rotate{1}}},
      {R"({"axis":{"vertical":null},"op":"flip"})", {EditOp::Flip{FlipAxis::vertical}}},
      {R"(["flip","horizontal"])", {EditOp::Flip{FlipAxis::horizontal}}},
      {R"({"op":"crop","rect":{"x":1.5,"y":-2,"width":3,"height":4,"w":9}})",
       {EditOp::Crop{{1.5, -2, 3, 4}}}},
      {R"(["crop",[1,2,3,4]])", {EditOp::Crop{{1, 2, 3, 4}}}},
      {R"({"op":"extend","left":1,"top":2,"right":3,"bottom":4294967295})",
       {EditOp::Extend{1, 2, 3, 4294967295u}}},
      {R"(["extend",1,2,3,4])", {EditOp::Extend{1, 2, 3, 4}}},
      {R"({"op":"upscale","factor":3})", {EditOp::Upscale{3}}},
      {R"({"op":"perspective","quad":[{"x":0,"y":0},[10,0],[10,5.5],{"y":5,"x":0}]})",
       {EditOp::Perspective{{Point{0, 0}, Point{10, 0}, Point{10, 5.5}, Point{0, 5}}}}},
      {R"({"op":"redEye","eyes":[]})", {EditOp::RedEye{}}},
      {R"(["redEye",[{"x":1,"y":2,"radius":-3},[4,5,6]]])", {EditOp::RedEye{{{1, 2, -3}, {4, 5, 6}}}}},
      {R"({"op":"removeBackground","method":"auto"})",
       {EditOp::RemoveBackground{RemoveBackgroundMethod::automatic}}},
      {R"({"op":"rotateAngle","degrees":90,"fill":"expand"})",
       {EditOp::RotateAngle{90.0f, AngleFill::expand}}},
      {R"({"op":"resize","width":800,"height":600,"quarterTurns":"ignored","extra":[1]})",
       {EditOp::Resize{800, 600}}},
      {R"(["resize",800,600])", {EditOp::Resize{800, 600}}},
      {R"({"op":"adjust","exposure":0.5,"temperature":-1,"brightness":0,"contrast":2,"saturation":1e3})",
       {EditOp::Adjust{0.5f, -1.0f, 0.0f, 2.0f, 1000.0f}}},
      {R"({"op":"clear","quarterTurns":"x","width":null})", {EditOp::Clear{}}},
      {R"(["clear"])", {EditOp::Clear{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto op = read(c.json);
    // The value may only be read when there is one, so a refused row ends the whole test and the
    // rows after it do not run.
    ASSERT_TRUE(op) << op.error().message;
    EXPECT_EQ(*op, c.expected);
  }
}

TEST(EditOpJson, RefusesWithTheFirstProblemMet) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Lengths count the elements after the tag, so ["resize",800] has length 1. A list that is too
  // short names what was expected, while one that is too long gives only the number of elements.
  // For integers, a number written with a fraction is a wrong type, even 2.0, but a whole number
  // out of range, such as 256 for a u8, is a wrong value. With several fields missing, the first
  // declared is named: extend without left and bottom reports left. A crop with w and h reports
  // width, since unknown keys are passed over.
  const Case cases[] = {
      // The whole and its tag.
      {R"("rotate")", "invalid type: string \"rotate\", expected internally tagged enum EditOp"},
      {"7", "invalid type: integer `7`, expected internally tagged enum EditOp"},
      {R"({"quarterTurns":1})", "missing field `op`"},
      {"[]", "missing field `op`"},
      {R"({"op":3})", "invalid type: integer `3`, expected variant identifier"},
      {R"({"op":"Rotate","quarterTurns":1})",
       "unknown variant `Rotate`, expected one of `rotate`, `flip`, `crop`, `extend`, `upscale`, "
       "`perspective`, "
       "`redEye`, `removeBackground`, `rotateAngle`, `resize`, `adjust`, `clear`"},
      {R"({"op":" rotate","quarterTurns":1})",
       "unknown variant ` rotate`, expected one of `rotate`, `flip`, `crop`, `extend`, `upscale`, "
       "`perspective`, "
       "`redEye`, `removeBackground`, `rotateAngle`, `resize`, `adjust`, `clear`"},
      // Integer fields.
      {R"({"op":"rotate","quarterTurns":2.5})", "invalid type: floating point `2.5`, expected u8"},
      {R"({"op":"rotate","quarterTurns":2.0})", "invalid type: floating point `2.0`, expected u8"},
      {R"({"op":"rotate","quarterTurns":256})", "invalid value: integer `256`, expected u8"},
      {R"({"op":"rotate","quarterTurns":-1})", "invalid value: integer `-1`, expected u8"},
      {R"({"op":"upscale","factor":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      // Missing fields, in declared order.
      {R"({"op":"resize","width":800})", "missing field `height`"},
      {R"({"op":"extend","top":1,"right":2})", "missing field `left`"},
      {R"({"op":"extend","left":0,"right":2,"bottom":3})", "missing field `top`"},
      {R"({"op":"rotateAngle","degrees":5})", "missing field `fill`"},
      {R"({"op":"adjust","exposure":0,"temperature":0,"brightness":0,"contrast":0})",
       "missing field `saturation`"},
      {R"({"op":"crop","rect":{"x":0,"y":0,"w":5,"h":5}})", "missing field `width`"},
      // The array form.
      {R"(["resize",800])", "invalid length 1, expected struct variant EditOp::Resize with 2 elements"},
      {R"(["resize",800,600,1])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["rotate"])", "invalid length 0, expected struct variant EditOp::Rotate with 1 element"},
      {R"(["rotate",1,2])", "invalid length 2, expected 1 element in sequence"},
      {R"(["extend",1,2])", "invalid length 2, expected struct variant EditOp::Extend with 4 elements"},
      {R"(["adjust",1,2,3,4,5,6])", "invalid length 6, expected 5 elements in sequence"},
      {R"(["clear",0])", "invalid length 1, expected 0 elements in sequence"},
      // Records and lists inside.
      {R"({"op":"crop","rect":[0,0,10]})", "invalid length 3, expected struct Rect with 4 elements"},
      {R"({"op":"crop","rect":[0,0,10,10,1]})", "invalid length 5, expected 4 elements in sequence"},
      {R"({"op":"crop","rect":"all"})", "invalid type: string \"all\", expected struct Rect"},
      {R"({"op":"perspective","quad":[[0,0],[1,0],[1,1]]})",
       "invalid length 3, expected an array of length 4"},
      {R"({"op":"perspective","quad":[[0,0],[1,0],[1,1],[0,1],[2,2]]})",
       "invalid length 5, expected 4 elements in sequence"},
      {R"({"op":"perspective","quad":[[0,0],[1,0],[1],[0,1]]})",
       "invalid length 1, expected struct Point with 2 elements"},
      {R"({"op":"perspective","quad":{"x":0}})", "invalid type: map, expected an array of length 4"},
      {R"({"op":"redEye","eyes":{"x":1}})", "invalid type: map, expected a sequence"},
      {R"({"op":"redEye","eyes":[[1,2]]})", "invalid length 2, expected struct RedEye with 3 elements"},
      {R"({"op":"redEye","eyes":[{"x":1,"y":2}]})", "missing field `radius`"},
      // Enumerations.
      {R"({"op":"flip","axis":"Horizontal"})",
       "unknown variant `Horizontal`, expected `horizontal` or `vertical`"},
      {R"({"op":"flip","axis":{}})", "invalid value: map, expected map with a single key"},
      {R"({"op":"flip","axis":{"vertical":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"op":"flip","axis":0})", "invalid type: integer `0`, expected string or map"},
      {R"({"op":"removeBackground","method":"Auto"})",
       "unknown variant `Auto`, expected one of `auto`, `vision`, `flat`"},
      // Floats take any number, but only numbers.
      {R"({"op":"rotateAngle","degrees":"90","fill":"crop"})", "invalid type: string \"90\", expected f32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // The whole text is compared, so any change of wording, quoting or order of checks shows up
    // here. A mismatch does not stop the loop, and the trace names the row's JSON.
    EXPECT_EQ(refusal(c.json), c.message);
  }
}

// 1e300 fits in a double but lies far beyond the largest float, about 3.4e38. The reader lets it
// become infinity instead of refusing it, so code that uses the degrees can meet a value that is
// not finite.
TEST(EditOpJson, AFloatBeyondTheSinglePrecisionRangeBecomesInfinite) {
  auto op = read(R"({"op":"rotateAngle","degrees":1e300,"fill":"crop"})");
  ASSERT_TRUE(op);
  EXPECT_EQ(std::get<EditOp::RotateAngle>(op->value).degrees, std::numeric_limits<float>::infinity());
}

TEST(EditOpJson, APointIsWrittenAsXThenYWithNullForNonFinite) {
  // Whole coordinates keep a decimal part, so 12 is written as 12.0 and stays recognisable as
  // floating point.
  EXPECT_EQ(lv_base::json::to_compact_text(to_json(Point{12, 0.5})), R"({"x":12.0,"y":0.5})");
  // JSON has no notation for NaN or infinity, so both turn into null and the output remains valid
  // JSON; which of the two it was, and the sign, are lost.
  EXPECT_EQ(
      lv_base::json::to_compact_text(to_json(Point{std::nan(""), -std::numeric_limits<double>::infinity()})),
      R"({"x":null,"y":null})");
  // The enumerator automatic is spelled "auto" in JSON, the same spelling the reading tests use,
  // so the name cannot be derived from the enumerator.
  EXPECT_EQ(name_of(RemoveBackgroundMethod::automatic), "auto");
  EXPECT_EQ(name_of(RemoveBackgroundMethod::flat), "flat");
}

// Each kind has its own fixed wording around the detail it is given, and cancelled carries none.
// In the size example 70000 × 4000 is 280,000,000 pixels, above the 268,435,456 allowed; the text
// shows the two sides rather than their product.
TEST(EditErrorText, EachKindDisplaysItsText) {
  EXPECT_EQ(EditError::invalid("region is empty").text(), "invalid edit: region is empty");
  EXPECT_EQ(EditError::too_large(70000, 4000, 268435456).text(),
            "result of 70000x4000 exceeds the limit of 268435456 pixels");
  EXPECT_EQ(EditError::cancelled().text(), "cancelled");
  EXPECT_EQ(EditError::unavailable("no model").text(), "unavailable: no model");
  EXPECT_EQ(EditError::failed("disk full").text(), "edit failed: disk full");
}

}  // namespace
}  // namespace lv_edit
