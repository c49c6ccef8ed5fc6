/*
 * Checks strict JSON parsing and the readers that turn parsed values into typed ones, mostly
 * through tables of input text and the exact message expected. Text passes through parse_strict
 * into a Json value, and a reader chosen by the target type then fills a C++ value or stops with
 * an error. Most tables hold rows that must succeed next to rows that must fail, with an empty
 * error marking success. The messages are compared word for word, so a change of wording in the
 * library shows up here.
 */
#include "lv_base/json_read.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

namespace lv_base::json {
namespace {

// A failed parse is recorded but does not end the test: the caller goes on with a null Json. The
// streamed operands are evaluated only when the check fails, so error() is not called on a
// successful result.
Json parse(std::string_view text) {
  auto parsed = parse_strict(text);
  EXPECT_TRUE(parsed) << text << ": " << parsed.error().message;
  return parsed ? *parsed : Json();
}

// A record with one field of each presence rule, read like the program's own records.
struct Sample {
  std::string id;
  double x = 0;
  // Being eight bits wide, this lets the cases test both sides of a range limit: 255 is read and
  // 256 is refused.
  std::uint8_t level = 0;
  std::optional<std::string> label;
  // The default is true so that a record leaving the field out can be told from one that sets it
  // to false.
  bool head = true;
  // Memberwise equality lets one EXPECT_EQ cover the whole record, including fields the text left
  // out.
  friend bool operator==(const Sample&, const Sample&) = default;
};

Status read_json(const Json& v, Sample& out, const ReadContext& ctx) {
  // The order of this list is also the order of elements in the array form: in
  // ["a",1,2,null,false] the fourth element goes to label and the fifth to head.
  const Field fields[] = {required("id", out.id), required("x", out.x), required("level", out.level),
                          optional("label", out.label), defaulted("head", out.head)};
  return read_record(v, "struct Sample", fields, ctx);
}

// Parses and reads in one step. The readers fill an out parameter and return a Status; this turns
// that into either the finished value or the error, so a half-filled value does not reach a test.
template <class T>
Read<T> read_as(std::string_view text, ReadContext ctx = {}) {
  // Value-initialised, so numbers start at zero and fields absent from the text keep their member
  // defaults.
  T value{};
  if (auto s = read_json(parse(text), value, ctx); !s) return std::unexpected(s.error());
  return value;
}

// One row of the table: the text, then either the record it must give or the message it must fail
// with.
struct RecordCase {
  std::string_view text;
  std::string_view error;  // empty: the read succeeds
  Sample expected{};
  // Selects the wording for an array that is too long. With six elements for five fields, in_array
  // gives "expected fewer elements in array" and in_sequence gives "expected 5 elements in
  // sequence".
  Excess excess = Excess::in_array;
};

TEST(RecordReading, GivesTheRecordOrTheFirstProblem) {
  // A record may be an object or an array. Objects take their keys in any order and ignore unknown
  // ones. Arrays may stop early once the required fields are there: ["a",1,2] is read, while
  // ["a",1] is refused with length 2. Null counts as absent for label but is a type error for
  // head, which has a default yet is not optional. A bad element is reported before an excess
  // length, as the row with "x" in second place shows.
  const RecordCase cases[] = {
      RecordCase{R"({"id":"a","x":1,"level":2})", "", {"a", 1.0, 2, std::nullopt, true}},
      RecordCase{R"({"extra":[1,{}],"level":255,"head":false,"label":"L","x":-0.5,"id":""})",
                 "",
                 {"", -0.5, 255, "L", false}},
      RecordCase{R"(["a",1,2])", "", {"a", 1.0, 2, std::nullopt, true}},
      RecordCase{R"(["a",1,2,null,false])", "", {"a", 1.0, 2, std::nullopt, false}},
      RecordCase{R"({"id":"a","x":1,"level":2,"label":null})", "", {"a", 1.0, 2, std::nullopt, true}},
      RecordCase{R"(["a",1])", "invalid length 2, expected struct Sample with 5 elements"},
      RecordCase{R"([])", "invalid length 0, expected struct Sample with 5 elements"},
      RecordCase{R"(["a",1,2,null,true,9])", "invalid length 6, expected fewer elements in array"},
      RecordCase{R"(["a",1,2,null,true,9])",
                 "invalid length 6, expected 5 elements in sequence",
                 {},
                 Excess::in_sequence},
      RecordCase{R"(["a","x",2,null,true,9])", "invalid type: string \"x\", expected f64"},
      RecordCase{R"({"id":"a","x":1})", "missing field `level`"},
      RecordCase{R"({"level":1})", "missing field `id`"},
      RecordCase{R"({"id":"a","x":"1","level":2})", "invalid type: string \"1\", expected f64"},
      RecordCase{R"({"id":"a","x":true,"level":2})", "invalid type: boolean `true`, expected f64"},
      RecordCase{R"({"id":"a","x":null,"level":2})", "invalid type: null, expected f64"},
      RecordCase{R"({"id":"a","x":[],"level":2})", "invalid type: sequence, expected f64"},
      RecordCase{R"({"id":"a","x":{},"level":2})", "invalid type: map, expected f64"},
      RecordCase{R"({"id":5,"x":1,"level":2})", "invalid type: integer `5`, expected a string"},
      RecordCase{R"({"id":"a","x":1,"level":256})", "invalid value: integer `256`, expected u8"},
      RecordCase{R"({"id":"a","x":1,"level":-1})", "invalid value: integer `-1`, expected u8"},
      RecordCase{R"({"id":"a","x":1,"level":12.0})", "invalid type: floating point `12.0`, expected u8"},
      RecordCase{R"({"id":"a","x":1,"level":12.5})", "invalid type: floating point `12.5`, expected u8"},
      RecordCase{R"({"id":"a","x":1,"level":1e2})", "invalid type: floating point `100.0`, expected u8"},
      RecordCase{R"({"id":"a","x":1,"level":1,"head":null})", "invalid type: null, expected a boolean"},
      RecordCase{R"({"id":"a","x":1,"level":1,"label":7})", "invalid type: integer `7`, expected a string"},
      // The first problem in document order is the one reported, even before a missing key.
      RecordCase{R"({"level":"high","x":1})", "invalid type: string \"high\", expected u8"},
      RecordCase{R"("text")", "invalid type: string \"text\", expected struct Sample"},
      RecordCase{R"(null)", "invalid type: null, expected struct Sample"},
      RecordCase{R"(3)", "invalid type: integer `3`, expected struct Sample"},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The braces build a ReadContext from the row's excess rule.
    auto read = read_as<Sample>(c.text, {c.excess});
    if (c.error.empty()) {
      // A fatal check is needed here, because dereferencing a result that holds an error is
      // undefined. It also ends the test, so later rows are not run.
      ASSERT_TRUE(read) << read.error().message;
      EXPECT_EQ(*read, c.expected);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().message, c.error);
    }
  }
}

TEST(ParseStrict, RefusesARepeatedKeyAtAnyDepth) {
  // The second text has another key between the two uses, and the third repeats the same value,
  // which is refused all the same.
  for (std::string_view text : {R"({"x":1,"x":2})", R"({"a":{"x":1,"y":2,"x":3}})", R"([{"x":1,"x":1}])"}) {
    auto parsed = parse_strict(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error().message, "duplicate field `x`") << text;
  }
}

TEST(ParseStrict, AcceptsTheSameKeyInSiblingAndNestedObjects) {
  auto parsed = parse_strict(R"([{"x":1},{"x":2,"y":{"x":3}}])");
  ASSERT_TRUE(parsed) << parsed.error().message;
  // Each object has its own set of keys, so x may appear three times here: in two siblings and in
  // an object nested in one of them.
  EXPECT_EQ((*parsed)[1]["y"]["x"], 3);
}

TEST(ParseStrict, KeepsKeysInDocumentOrder) {
  auto parsed = parse_strict(R"({"z":1,"a":2,"m":3})");
  ASSERT_TRUE(parsed);
  std::string keys;
  for (const auto& [key, value] : parsed->items()) keys += key;
  // An object type that sorted its keys would give "amz".
  EXPECT_EQ(keys, "zam");
}

TEST(ParseStrict, LimitsNesting) {
  // Builds depth opening brackets followed by as many closing ones, so nested(2) is "[[]]".
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parse_strict(nested(100)));
  // At this depth a parser that recursed without a limit could exhaust the stack, so the point is
  // to get an error back and not a crash.
  auto deep = parse_strict(nested(100000));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message, "recursion limit exceeded");
}

TEST(ParseStrict, ReportsSyntaxErrorsWithTheirPosition) {
  for (std::string_view text : {R"({"a":)", "+1", "[1,]", "", "{'a':1}", "[1] x", "NaN"}) {
    auto parsed = parse_strict(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_TRUE(parsed.error().message.starts_with("parse error at line 1, column "))
        << parsed.error().message;
  }
}

// "{"k0":0,...}" with `count` distinct keys, then `repeat` again when given.
std::string object_with_keys(std::size_t count, std::optional<std::size_t> repeat = std::nullopt) {
  std::string text = "{";
  // Each value equals the number in its key, which lets a caller check that keys and values stay
  // paired. The doubled braces are fmt's escape where they occur; here the single pair is a
  // placeholder.
  for (std::size_t i = 0; i < count; ++i) text += fmt::format("\"k{}\":{},", i, i);
  if (repeat) text += fmt::format("\"k{}\":-1,", *repeat);
  // Every member was written with a trailing comma, and the last one becomes the closing brace:
  // {"k0":0,"k1":1, turns into {"k0":0,"k1":1}. This needs at least one member, or the opening
  // brace would be overwritten.
  text.back() = '}';
  return text;
}

TEST(ParseStrict, FindsARepeatedKeyWhereverItsFirstUseIs) {
  // Small objects and large ones are checked differently; a repeat must be caught in both, whether
  // its first use came early or late.
  struct Case {
    // Keys k0 up to distinct - 1 are written first, so repeat must be below distinct to name a key
    // already used.
    std::size_t distinct;
    std::size_t repeat;
  };
  // The rows sit closely around 16 keys, with 40 and 5000 well beyond. For 15, 16 and 40 keys both
  // the first and the last key are repeated, so a check that looked only at recent or only at
  // early keys would fail.
  const Case cases[] = {{1, 0},   {15, 14}, {15, 0},  {16, 15}, {16, 0},
                        {17, 16}, {40, 0},  {40, 30}, {40, 39}, {5000, 2500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} keys, k{} again", c.distinct, c.repeat));
    auto parsed = parse_strict(object_with_keys(c.distinct, c.repeat));
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message, fmt::format("duplicate field `k{}`", c.repeat));
    // Without the repeat the same keys are all kept, in order.
    auto distinct = parse_strict(object_with_keys(c.distinct));
    ASSERT_TRUE(distinct) << distinct.error().message;
    // The size is fatal if wrong, as the loop below would otherwise pass on an object that lost
    // its last keys.
    ASSERT_EQ(distinct->size(), c.distinct);
    std::size_t i = 0;
    for (const auto& [key, value] : distinct->items()) {
      EXPECT_EQ(key, fmt::format("k{}", i));
      // Both the order and the pairing are checked: the member at position i must be key ki with
      // value i.
      EXPECT_EQ(value, i);
      ++i;
    }
  }
}

TEST(ParseStrict, ComparesKeysAsTheTextTheyStandFor) {
  struct Case {
    std::string text;
    std::string_view error;  // empty: accepted
  };
  // Forty valid members with the closing brace turned into a comma, so that a row can append one
  // more member and its own brace. This repeats the comparison on a large object as well as a
  // small one.
  std::string large = object_with_keys(40);
  large.back() = ',';
  const Case cases[] = {
      {R"({"a":1,"\u0061":2})", "duplicate field `a`"},
      {R"({"é":1,"\u00e9":2})", "duplicate field `é`"},
      {large + R"("\u006b7":0})", "duplicate field `k7`"},
      // Keys that differ only after an escaped NUL, or in case, are different keys.
      {R"({"a":1,"a\u0000":2,"A":3})", ""},
      {large + R"("k7\u0000":0})", ""},
  };
  for (const Case& c : cases) {
    // Cut to 40 characters because the large rows would flood the failure output.
    SCOPED_TRACE(c.text.substr(0, 40));
    auto parsed = parse_strict(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(parsed) << parsed.error().message;
    } else {
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error().message, c.error);
    }
  }
}

TEST(ParseStrict, RefusesAnObjectWithTooManyFields) {
  // The limit is inclusive: an object with exactly this many members is accepted, and the one
  // below with one more is refused.
  EXPECT_EQ(parse_strict(object_with_keys(kMaxObjectMembers)).value().size(), kMaxObjectMembers);
  // Wrapped in an array to show that the limit also holds for an object that is not the outermost
  // value.
  auto over = parse_strict("[" + object_with_keys(kMaxObjectMembers + 1) + "]");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "too many fields in one object (the limit is 250000)");
}

TEST(ParseStrict, AllowsExactly128LevelsOfNesting) {
  struct Case {
    std::string_view open, close;
  };
  // Arrays, objects and a mix of both, since the limit must count every container whatever its
  // kind.
  for (const Case c : {Case{"[", "]"}, Case{R"({"a":)", "}"}, Case{R"([{"a":)", "}]"}}) {
    // Opens the shape the given number of times around a single 0, then closes it as often. The
    // innermost value is a number, which adds no level of its own.
    auto nested = [&](int levels) {
      std::string text;
      for (int i = 0; i < levels; ++i) text += c.open;
      text += "0";
      for (int i = 0; i < levels; ++i) text += c.close;
      return text;
    };
    // The opening texts are 1, 5 and 6 characters long, so only the mixed shape exceeds 5. It
    // needs 64 steps to reach 128 levels.
    const int per_step = c.open.size() > 5 ? 2 : 1;  // "[{" opens two levels
    SCOPED_TRACE(c.open);
    EXPECT_TRUE(parse_strict(nested(128 / per_step)));
    // One step more is 129 levels for the plain shapes and 130 for the mixed one, the smallest
    // excess each can have.
    auto deeper = parse_strict(nested(128 / per_step + 1));
    ASSERT_FALSE(deeper);
    EXPECT_EQ(deeper.error().message, "recursion limit exceeded");
  }
}

TEST(ParseStrict, ReportsTheFirstProblemInTheText) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  using namespace std::string_view_literals;
  // Several rows hold more than one problem, and the earlier one must win: in {"a":1,"a":} the
  // repeated key is reported before the missing value. In {"a":1 "a":2} the missing comma comes
  // first, so the second a is never taken as a key. The sv suffix keeps the bytes from an embedded
  // NUL onwards, which a view made from a plain literal would cut off. The message for a NUL
  // depends on its place: after a complete value, inside a string or where a value is due.
  const Case cases[] = {
      {"[1,\n2,]",
       "parse error at line 2, column 3: syntax error while parsing value - unexpected ']'; "
       "expected '[', '{', or a literal"},
      {R"({"a":1,"a":})", "duplicate field `a`"},
      {R"({"a":1 "a":2})",
       "parse error at line 1, column 10: syntax error while parsing object - "
       "unexpected string literal; expected '}'"},
      {"[1]\0"sv,
       "parse error at line 1, column 4: syntax error while parsing value - unexpected NUL "
       "byte; expected end of input"},
      {"{\"a\":\n1}\n \0{\"a\":2}"sv,
       "parse error at line 3, column 2: syntax error while parsing value - "
       "unexpected NUL byte; expected end of input"},
      {"[\"\0\"]"sv,
       "parse error at line 1, column 3: syntax error while parsing value - invalid string: "
       "control character U+0000 (NUL) must be escaped to \\u0000; last read: '\"<U+0000>'"},
      {"[1,\0]"sv,
       "parse error at line 1, column 4: syntax error while parsing value - unexpected end of "
       "input; expected '[', '{', or a literal"},
      {"\"\xff\"",
       "parse error at line 1, column 2: syntax error while parsing value - invalid string: "
       "ill-formed UTF-8 byte; last read: '\"\xff'"},
      {"1e999", "number overflow parsing '1e999'"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_strict(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().message, c.error);
  }
}

// Reading must take time in proportion to the text: a fault here turns seconds into minutes, so the
// bound is far above the few hundred milliseconds these take.
constexpr auto kGenerousBound = std::chrono::seconds(5);

TEST(ParseStrict, ReadsLargeDocumentsInLinearTime) {
  struct Case {
    std::string_view shape;
    std::string text;
  };
  std::string small_objects = "[";
  // In the format string {{ and }} stand for literal braces. Each object ends in a comma, and the
  // last comma is then overwritten by the closing bracket.
  for (int i = 0; i < 200'000; ++i) small_objects += fmt::format("{{\"id\":{},\"v\":\"ab\"}},", i);
  small_objects.back() = ']';
  std::string points = R"({"kind":"pen","points":[)";
  // The fractions .25 and .5 are exact in binary and print back as the same digits, which the
  // comparison with dump() below relies on.
  for (int i = 0; i < 200'000; ++i) points += fmt::format("{{\"x\":{}.25,\"y\":{}.5}},", i, i % 977);
  points.back() = ']';
  points += "}";
  const Case cases[] = {{"200,000 small objects", std::move(small_objects)},
                        {"100,000 keys", object_with_keys(100'000)},
                        {"200,000 points", std::move(points)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    // The steady clock does not jump when the system time is adjusted. Only the parse is timed,
    // not the building of the text or the dump.
    const auto start = std::chrono::steady_clock::now();
    auto parsed = parse_strict(c.text);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(parsed) << parsed.error().message;
    EXPECT_LT(took, kGenerousBound);
    // The value is complete: it writes back to the very text it came from.
    EXPECT_EQ(parsed->dump(), c.text);
  }
}

struct IntegerCase {
  std::string_view text;
  std::string_view error;  // empty: reads as `value`
  std::uint64_t value = 0;
};

TEST(IntegerReading, ChecksRangeAndFormExactly) {
  // A number of the wrong size is an "invalid value", while one of the wrong form is an "invalid
  // type". Form goes by how the number is written: 3.0 and 1e3 are whole but count as floating
  // point, so they are refused even though they would fit.
  const IntegerCase u32_cases[] = {
      {"0", "", 0},
      {"4294967295", "", 4294967295u},
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"-9223372036854775808", "invalid value: integer `-9223372036854775808`, expected u32"},
      {"3.0", "invalid type: floating point `3.0`, expected u32"},
      {"2.5", "invalid type: floating point `2.5`, expected u32"},
      {"1e3", "invalid type: floating point `1000.0`, expected u32"},
      {"\"1\"", "invalid type: string \"1\", expected u32"},
      {"null", "invalid type: null, expected u32"},
  };
  for (const auto& c : u32_cases) {
    auto read = read_as<std::uint32_t>(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(read) << c.text;
      EXPECT_EQ(*read, c.value);
    } else {
      ASSERT_FALSE(read) << c.text;
      EXPECT_EQ(read.error().message, c.error);
    }
  }
}

TEST(IntegerReading, SixtyFourBitEdges) {
  // The largest u64, which is 2^64 - 1, must come through without passing through a double, as
  // that could not hold all its digits.
  EXPECT_EQ(read_as<std::uint64_t>("18446744073709551615").value(), 18446744073709551615u);
  // One past the largest u64 is no longer an integer to the parser.
  EXPECT_EQ(read_as<std::uint64_t>("18446744073709551616").error().message,
            "invalid type: floating point `1.8446744073709552e+19`, expected u64");
  EXPECT_EQ(read_as<std::int64_t>("-9223372036854775808").value(), INT64_MIN);
  // This is 2^63: it fits u64, so the parser still sees an integer, and the refusal comes from the
  // range check for i64.
  EXPECT_EQ(read_as<std::int64_t>("9223372036854775808").error().message,
            "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(read_as<std::int32_t>("-2147483649").error().message,
            "invalid value: integer `-2147483649`, expected i32");
}

TEST(FloatReading, AcceptsAnyNumberAndSaturatesF32) {
  // Integers are accepted where a float is wanted; the reverse is refused.
  EXPECT_EQ(read_as<double>("90").value(), 90.0);
  EXPECT_EQ(read_as<double>("-1.5e-3").value(), -0.0015);
  EXPECT_EQ(read_as<float>("90").value(), 90.0f);
  // 1e300 is finite as a double but far above the largest float, about 3.4e38. It becomes infinity
  // with its sign kept, not an error.
  EXPECT_EQ(read_as<float>("1e300").value(), std::numeric_limits<float>::infinity());
  EXPECT_EQ(read_as<float>("-1e300").value(), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(read_as<float>("false").error().message, "invalid type: boolean `false`, expected f32");
}

TEST(Describe, QuotesStringsWithTheirControlCharactersEscaped) {
  EXPECT_EQ(describe(Json("a\"b\\c\n\t\x01 é")), R"(string "a\"b\\c\n\t\u{1} é")");
}

TEST(Sequences, ReadEveryElementOrTheFirstFailure) {
  EXPECT_EQ(read_as<std::vector<double>>("[1, 2.5]").value(), (std::vector<double>{1.0, 2.5}));
  EXPECT_TRUE(read_as<std::vector<double>>("[]").value().empty());
  EXPECT_EQ(read_as<std::vector<double>>(R"("x")").error().message,
            "invalid type: string \"x\", expected a sequence");
  // The null would fail as well, but reading stops at the second element, so only "x" is reported.
  EXPECT_EQ(read_as<std::vector<double>>(R"([1, "x", null])").error().message,
            "invalid type: string \"x\", expected f64");
}

TEST(Sequences, FixedLengthArrays) {
  using Quad = std::array<double, 4>;
  EXPECT_EQ(read_as<Quad>("[1,2,3,4]").value(), (Quad{1, 2, 3, 4}));
  // A fixed-length array has no optional places, so too few elements are refused just like too
  // many.
  EXPECT_EQ(read_as<Quad>("[1,2,3]").error().message, "invalid length 3, expected an array of length 4");
  EXPECT_EQ(read_as<Quad>("[1,2,3,4,5]", {Excess::in_sequence}).error().message,
            "invalid length 5, expected 4 elements in sequence");
  // Without an explicit context the excess wording is the in_array one.
  EXPECT_EQ(read_as<Quad>("[1,2,3,4,5]").error().message,
            "invalid length 5, expected fewer elements in array");
  EXPECT_EQ(read_as<Quad>("{}").error().message, "invalid type: map, expected an array of length 4");
}

// The two lists differ in length because the message does: two names are joined by "or", three are
// introduced by "one of", and a list cut to one name gives just that name.
constexpr std::string_view kAxes[] = {"horizontal", "vertical"};
constexpr std::string_view kSymbols[] = {"check", "cross", "heart"};

TEST(Variants, ReadANameOrASingleKeyMap) {
  struct Case {
    std::string_view text;
    std::span<const std::string_view> names;
    std::string_view error;
    std::size_t index = 0;
  };
  // A variant is given as its name or as a map with that name as its only key, and both give its
  // position in the list: "vertical" gives 1. The value in the map must be empty, as null or {}; 1
  // and {"a":1} are refused. Names are matched with their case.
  const Case cases[] = {
      {R"("vertical")", kAxes, "", 1},
      {R"({"vertical":null})", kAxes, "", 1},
      {R"({"check":{}})", kSymbols, "", 0},
      {R"("Horizontal")", kAxes, "unknown variant `Horizontal`, expected `horizontal` or `vertical`"},
      {R"("Check")", kSymbols, "unknown variant `Check`, expected one of `check`, `cross`, `heart`"},
      {R"("cross")", std::span<const std::string_view>(kSymbols, 1),
       "unknown variant `cross`, expected `check`"},
      {R"({"nope":null})", kAxes, "unknown variant `nope`, expected `horizontal` or `vertical`"},
      {R"(5)", kAxes, "invalid type: integer `5`, expected string or map"},
      {R"(null)", kAxes, "invalid type: null, expected string or map"},
      {R"({})", kAxes, "invalid value: map, expected map with a single key"},
      {R"({"vertical":null,"horizontal":null})", kAxes, "invalid value: map, expected map with a single key"},
      {R"({"vertical":1})", kAxes, "invalid type: integer `1`, expected unit"},
      {R"({"vertical":{"a":1}})", kAxes, "invalid type: map, expected unit"},
  };
  for (const auto& c : cases) {
    auto read = read_variant_name(parse(c.text), c.names);
    if (c.error.empty()) {
      ASSERT_TRUE(read) << c.text << ": " << read.error().message;
      EXPECT_EQ(*read, c.index) << c.text;
    } else {
      ASSERT_FALSE(read) << c.text;
      EXPECT_EQ(read.error().message, c.error);
    }
  }
}

// A tagged union in the shape of the edit operations: "op" names the variant.
constexpr std::string_view kOps[] = {"resize", "clear"};

struct Resize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Reads in two stages: the tag first picks the variant, then the remaining fields are read by that
// variant's own rules. An error from either stage is handed back unchanged.
Read<Resize> read_op(std::string_view text) {
  const Json value = parse(text);
  auto tagged = read_tagged(value, "op", "internally tagged enum EditOp", kOps);
  if (!tagged) return std::unexpected(tagged.error());
  Resize resize;
  // Makes an overlong array report the exact number of elements wanted, such as "expected 2
  // elements in sequence".
  const ReadContext in_union{Excess::in_sequence};
  // The variant is an index into kOps, so the order of that list matters here: 0 is resize and 1
  // is clear.
  if (tagged->variant == 0) {
    const Field fields[] = {required("width", resize.width), required("height", resize.height)};
    if (auto s = tagged->body.read_fields("struct variant EditOp::Resize", fields, in_union); !s) {
      return std::unexpected(s.error());
    }
  } else if (auto s = tagged->body.read_fields("struct variant EditOp::Clear", {}, in_union); !s) {
    return std::unexpected(s.error());
  }
  // For clear nothing was filled in, so the result is a Resize with both sizes zero.
  return resize;
}

TEST(TaggedRecords, FindTheTagAnywhereAndReadTheRestAsTheBody) {
  // The tag stands between the two sizes, so the reader cannot count on it coming first in an
  // object. The unknown key is ignored.
  auto object = read_op(R"({"width":800,"op":"resize","height":600,"quarterTurns":"ignored"})");
  ASSERT_TRUE(object) << object.error().message;
  EXPECT_EQ(object->width, 800u);
  EXPECT_EQ(object->height, 600u);
  // In the array form the tag is the first element, and the fields follow in the order of their
  // list.
  auto array = read_op(R"(["resize",800,600])");
  ASSERT_TRUE(array) << array.error().message;
  EXPECT_EQ(array->height, 600u);
  EXPECT_TRUE(read_op(R"(["clear"])"));
  EXPECT_TRUE(read_op(R"({"op":"clear","width":"anything"})"));
}

TEST(TaggedRecords, ReportTheTagAndBodyFailures) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  // Lengths in these messages leave out the tag: ["resize",800] has two elements but is reported
  // as length 1. An extra array element is refused even for clear, whereas extra object keys are
  // ignored.
  const Case cases[] = {
      {R"({})", "missing field `op`"},
      {R"([])", "missing field `op`"},
      {R"("resize")", "invalid type: string \"resize\", expected internally tagged enum EditOp"},
      {R"(7)", "invalid type: integer `7`, expected internally tagged enum EditOp"},
      {R"({"op":5})", "invalid type: integer `5`, expected variant identifier"},
      {R"({"op":null})", "invalid type: null, expected variant identifier"},
      {R"({"op":"Resize"})", "unknown variant `Resize`, expected `resize` or `clear`"},
      {R"({"op":"resize","width":800})", "missing field `height`"},
      {R"(["resize",800])", "invalid length 1, expected struct variant EditOp::Resize with 2 elements"},
      {R"(["resize",800,600,1])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["clear",0])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["resize",-800,600])", "invalid value: integer `-800`, expected u32"},
  };
  for (const auto& c : cases) {
    auto read = read_op(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().message, c.error);
  }
}

TEST(MessageParts, CountElementsInTheSingularAndPlural) {
  EXPECT_EQ(elements_in_sequence(1), "1 element in sequence");
  EXPECT_EQ(elements_in_sequence(4), "4 elements in sequence");
  EXPECT_EQ(duplicate_field("x").message, "duplicate field `x`");
  // With no names to offer, the message says so instead of ending in an empty list.
  EXPECT_EQ(unknown_variant("x", {}).message, "unknown variant `x`, there are no variants");
}

}  // namespace
}  // namespace lv_base::json
