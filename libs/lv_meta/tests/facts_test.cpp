/*
 * Checks how parsed Exif fields become facts, entries and JSON, without reading a file. Small
 * builders make a Field by hand and fill the value list that fits its type. The tests hand such
 * fields to single rules, to from_exif for the combined result, and to entry and to_json for the
 * output. A field's context, tag and type together decide whether a rule accepts it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "facts.hpp"
#include "lv_base/json_write.hpp"
#include "lv_meta/metadata.hpp"

namespace lv_meta {
namespace {

using C = Context;

Field field(C context, std::uint16_t tag, Type type, std::size_t count = 0, std::uint8_t directory = 0) {
  Field f;
  f.directory = directory;
  f.context = context;
  f.tag = tag;
  f.type = type;
  f.count = count;
  return f;
}

// The count is in bytes, with one closing NUL per string: "Canon" and "" count 6 + 1 = 7.
Field ascii(C context, std::uint16_t tag, std::vector<std::string> strings) {
  Field f = field(context, tag, Type::ascii);
  f.strings = std::move(strings);
  for (const std::string& s : f.strings) f.count += s.size() + 1;
  return f;
}
// The type can be changed because rules judge it as well as the value.
Field integer(C context, std::uint16_t tag, std::vector<std::uint32_t> values, Type type = Type::short_) {
  Field f = field(context, tag, type, values.size());
  f.integers = std::move(values);
  return f;
}
Field rational(C context, std::uint16_t tag, std::vector<Rational> values) {
  Field f = field(context, tag, Type::rational, values.size());
  f.rationals = std::move(values);
  return f;
}
Field srational(C context, std::uint16_t tag, std::vector<SignedRational> values) {
  Field f = field(context, tag, Type::srational, values.size());
  f.srationals = std::move(values);
  return f;
}

// Trimming takes NULs, blanks and the ideographic space U+3000 off both ends, and a byte that is
// not valid UTF-8 becomes U+FFFD. The explicit lengths keep NULs that would end a plain literal.
TEST(Text, IsCleanedAndJoined) {
  EXPECT_EQ(clean_text(std::string("\0 \tCanon \0\0  \xe3\x80\x80", 16)), "Canon");
  EXPECT_EQ(clean_text("Caf\xe9 x"), "Caf\xef\xbf\xbd x");
  EXPECT_EQ(clean_text(std::string("a\0b", 3)), std::string("a\0b", 3));  // only the ends are trimmed
  // Strings that are blank after cleaning drop out before joining, so they leave no stray commas;
  // if none remains, there is no value.
  EXPECT_EQ(ascii_value(ascii(C::tiff, 0x010F, {"Canon", "", "  "})), "Canon");
  EXPECT_EQ(ascii_value(ascii(C::tiff, 0x8298, {"Photographer", "Editor"})), "Photographer, Editor");
  EXPECT_EQ(ascii_value(ascii(C::tiff, 0x8298, {"", "  ", std::string(1, '\0')})), std::nullopt);
  EXPECT_EQ(ascii_value(integer(C::tiff, 0x010F, {7})), std::nullopt);
}

// A NUL closes a string rather than separating two: one at the end adds nothing, a second adds an
// empty string. A last string without its NUL is kept.
TEST(Text, AsciiBytesSplitAtNuls) {
  const auto split = [](std::string bytes) {
    return split_ascii(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  };
  EXPECT_EQ(split(std::string("Canon\0", 6)), (std::vector<std::string>{"Canon"}));
  EXPECT_EQ(split(std::string("Canon\0\0", 7)), (std::vector<std::string>{"Canon", ""}));
  EXPECT_EQ(split(std::string("a\0b", 3)), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(split(""), (std::vector<std::string>{}));
}

// Below one second the text is 1 over the rounded reciprocal: 10/1250 gives 125. Longer times are
// decimals: 2049/2048, about 1.0005, prints as 1. A zero numerator or denominator gives null.
TEST(Rules, ExposureTime) {
  struct Case {
    Rational value;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {{1, 250}, "1/250 s"}, {{10, 1250}, "1/125 s"}, {{1, 1}, "1 s"},   {{5, 2}, "2.5 s"},
      {{30, 1}, "30 s"},     {{0, 1}, std::nullopt},  {{1, 0}, std::nullopt}, {{2, 5}, "1/3 s"},  // 2.5 away from zero
      {{100, 1}, "100 s"},   {{2049, 2048}, "1 s"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(exposure_text(rational(C::exif, 0x829A, {c.value})), c.text) << c.value.num << "/" << c.value.den;
  // The same value as a signed rational is refused.
  EXPECT_EQ(exposure_text(srational(C::exif, 0x829A, {{1, 250}})), std::nullopt);
}

// Bit 0 says fired, bits 3 and 4 hold the mode, bit 5 means no flash function and bit 6 red-eye
// reduction. So 89 = 64 + 16 + 8 + 1 is fired, auto, red-eye. In 0x61 bit 5 overrides the rest,
// and 64 without bit 0 loses the red-eye note.
TEST(Rules, Flash) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "Did not fire"}, {1, "Fired"}, {16, "Did not fire, suppressed"}, {25, "Fired, auto"},
      {64, "Did not fire"}, {65, "Fired, red-eye reduction"}, {89, "Fired, auto, red-eye reduction"},
      {32, "No flash function"}, {9, "Fired, compulsory"}, {0x61, "No flash function"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(flash_text(integer(C::exif, 0x9209, {value})), text) << value;
  EXPECT_EQ(flash_text(integer(C::exif, 0x9209, {1}, Type::long_)), "Fired");
  EXPECT_EQ(flash_text(integer(C::exif, 0x9209, {1}, Type::sshort)), std::nullopt);
  EXPECT_EQ(flash_text(integer(C::exif, 0x9209, {})), std::nullopt);
}

// The date parts may be separated by ':' or '-', even mixed, but the time needs ':'. Second 60 is
// allowed for a leap second, a fraction is dropped, and a missing digit makes the text unusable.
TEST(Rules, ExifDates) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"2021:06:01 14:03:59", "2021-06-01T14:03:59"},
      {"2021-06-01T14:03:59.120", "2021-06-01T14:03:59"},
      {"0000:00:00 00:00:00", std::nullopt},
      {"2021:13:01 14:03:59", std::nullopt},
      {"2021:12:32 14:03:59", std::nullopt},
      {"2021:12:31 24:00:00", std::nullopt},
      {"2021:12:31 23:60:00", std::nullopt},
      {"2021:12:31 23:59:60", "2021-12-31T23:59:60"},
      {"2021:06:01 14:03:5", std::nullopt},
      {"2021/06/01 14:03:59", std::nullopt},
      {"2021:06:01_14:03:59", std::nullopt},
      {"2021:06:01 14-03:59", std::nullopt},
      {"9999-06:01T14:03:59", "9999-06-01T14:03:59"},
  };
  for (const auto& [text, date] : cases) EXPECT_EQ(parse_exif_date(text), date) << text;
}

// The order is 0x9003 (original), 0x9004 (digitized), 0x0132 (file date). A blank or non-text
// field lets the next one in, but text that does not parse, such as "unknown", ends the search
// with null.
TEST(Rules, DateTakenFallsBackOnlyPastMissingText) {
  const Field digitized = ascii(C::exif, 0x9004, {"2020:01:02 03:04:05"});
  const Field file_date = ascii(C::tiff, 0x0132, {"2019:01:02 03:04:05"});
  EXPECT_EQ(date_taken({ascii(C::exif, 0x9003, {"   "}), digitized, file_date}), "2020-01-02T03:04:05");
  EXPECT_EQ(date_taken({ascii(C::exif, 0x9003, {"unknown"}), digitized, file_date}), std::nullopt);
  // Each date has its own offset tag: 0x9010 for the file date, 0x9011 for the original, 0x9012
  // for the digitized one. The next case therefore ignores +01:00, and +2:00 is malformed, so no
  // offset is added.
  EXPECT_EQ(date_taken({file_date, ascii(C::exif, 0x9010, {"-05:30"})}), "2019-01-02T03:04:05-05:30");
  EXPECT_EQ(date_taken({digitized, ascii(C::exif, 0x9011, {"+01:00"}), ascii(C::exif, 0x9012, {"+2:00"})}),
            "2020-01-02T03:04:05");
  EXPECT_EQ(date_taken({ascii(C::exif, 0x9003, {"2021:06:01 14:03:59"}), ascii(C::exif, 0x9011, {"+02:00"})}),
            "2021-06-01T14:03:59+02:00");
  EXPECT_EQ(date_taken({ascii(C::exif, 0x9003, {"2021:06:01 14:03:59"}), ascii(C::exif, 0x9011, {"+02:00 "})}),
            "2021-06-01T14:03:59+02:00");  // the offset is a cleaned text too
  EXPECT_EQ(date_taken({integer(C::exif, 0x9003, {1}), digitized}), "2020-01-02T03:04:05");
  EXPECT_EQ(date_taken({}), std::nullopt);
}

// Degrees, minutes and seconds add up as d + m/60 + s/3600, so 51, 30, 36 gives 51.51.
TEST(Rules, Position) {
  const Field north = ascii(C::gps, 0x0001, {"N"});
  const Field east = ascii(C::gps, 0x0003, {"E"});
  const Field lat = rational(C::gps, 0x0002, {{51, 1}, {30, 1}, {36, 1}});
  const Field lon = rational(C::gps, 0x0004, {{1, 2}, {3, 0}, {7, 0}});  // zero denominators count 0
  auto position = gps({north, lat, east, lon});
  ASSERT_TRUE(position);
  EXPECT_DOUBLE_EQ(position->latitude, 51.0 + 30.0 / 60 + 36.0 / 3600);
  EXPECT_DOUBLE_EQ(position->longitude, 0.5);
  EXPECT_EQ(position->altitude_m, std::nullopt);

  // The first letter of a reference is enough, in either case, so "s" and "west" make the values
  // negative. Altitude reference 1 means below sea level.
  position = gps({ascii(C::gps, 0x0001, {"s"}), lat, ascii(C::gps, 0x0003, {"west"}), lon,
                  rational(C::gps, 0x0006, {{12, 1}}), integer(C::gps, 0x0005, {1}, Type::byte)});
  ASSERT_TRUE(position);
  EXPECT_LT(position->latitude, -51);
  EXPECT_DOUBLE_EQ(position->longitude, -0.5);
  EXPECT_EQ(position->altitude_m, -12.0);

  // Each of these voids the whole position: a latitude over 90, a lone coordinate, degrees of 0/0,
  // and 180 degrees plus 1 minute.
  EXPECT_EQ(gps({rational(C::gps, 0x0002, {{91, 1}}), lon}), std::nullopt);
  EXPECT_EQ(gps({lat}), std::nullopt);
  EXPECT_EQ(gps({rational(C::gps, 0x0002, {{0, 0}, {10, 1}}), lon}), std::nullopt);
  EXPECT_EQ(gps({lat, rational(C::gps, 0x0004, {{180, 1}, {1, 1}})}), std::nullopt);
  EXPECT_EQ(gps({lat, rational(C::exif, 0x0004, {{1, 1}})}), std::nullopt);  // GPS fields only
  // References may be missing, and an unusable altitude costs only the altitude.
  position = gps({lat, lon, rational(C::gps, 0x0006, {{12, 0}})});
  ASSERT_TRUE(position);
  EXPECT_EQ(position->altitude_m, std::nullopt);
}

// Unit 2 is inches and 3 is centimetres, where 72 becomes 72 * 2.54 = 182.88 per inch. Unit 1 has
// no absolute size and gives null; a missing, empty or wrongly typed unit counts as inches.
TEST(Rules, Resolution) {
  const Field x = rational(C::tiff, 0x011A, {{72, 1}});
  const Field y = rational(C::tiff, 0x011B, {{144, 2}});
  using Dpi = std::optional<std::pair<float, float>>;
  EXPECT_EQ(dpi({x, y}), Dpi({72.f, 72.f}));
  EXPECT_EQ(dpi({x, y, integer(C::tiff, 0x0128, {2})}), Dpi({72.f, 72.f}));
  EXPECT_EQ(dpi({x, y, integer(C::tiff, 0x0128, {3})}), Dpi({float(72 * 2.54), float(72 * 2.54)}));
  EXPECT_EQ(dpi({x, y, integer(C::tiff, 0x0128, {1})}), std::nullopt);
  EXPECT_EQ(dpi({x, y, integer(C::tiff, 0x0128, {})}), Dpi({72.f, 72.f}));
  EXPECT_EQ(dpi({x, y, rational(C::tiff, 0x0128, {{3, 1}})}), Dpi({72.f, 72.f}));
  EXPECT_EQ(dpi({x}), std::nullopt);
  EXPECT_EQ(dpi({x, rational(C::tiff, 0x011B, {{0, 1}})}), std::nullopt);
  EXPECT_EQ(dpi({x, rational(C::tiff, 0x011B, {{72, 0}})}), std::nullopt);
}

// Zero is a value for the f-number and the ISO but means unknown for the 35 mm focal length.
// Orientation 9 and white balance 2 are outside the accepted values.
TEST(Facts, FieldsOfTheWrongTypeOrRangeAreNull) {
  Record record = {
      ascii(C::tiff, 0x010F, {std::string("Canon\0\0  ", 9)}),
      rational(C::exif, 0x829D, {{0, 10}}),
      integer(C::exif, 0xA405, {0}),
      integer(C::exif, 0x8827, {0}),
      integer(C::tiff, 0x0112, {9}),
      integer(C::exif, 0xA403, {2}),
      srational(C::exif, 0x9204, {{-2, 3}}),
  };
  Metadata m = from_exif(record);
  EXPECT_EQ(m.camera_make, "Canon");
  EXPECT_EQ(m.f_number, 0.f);
  EXPECT_EQ(m.focal_length_35mm, std::nullopt);
  EXPECT_EQ(m.iso, 0u);
  EXPECT_EQ(m.orientation, std::nullopt);
  EXPECT_EQ(m.white_balance, std::nullopt);
  EXPECT_EQ(m.exposure_bias_ev, float(-2.0 / 3));

  // A 0x8827 field of the wrong type still blocks the fallback to 0x8833, which is used when
  // 0x8827 is absent.
  m = from_exif({rational(C::exif, 0x8827, {{100, 1}}), integer(C::exif, 0x8833, {400}, Type::long_)});
  EXPECT_EQ(m.iso, std::nullopt);
  m = from_exif({integer(C::exif, 0x8833, {400}, Type::long_), integer(C::exif, 0xA403, {1}),
                 integer(C::tiff, 0x0112, {8})});
  EXPECT_EQ(m.iso, 400u);
  EXPECT_EQ(m.white_balance, "Manual");
  EXPECT_EQ(m.orientation, 8);

  // Directory 1 describes the thumbnail, so its maker must not pass for the picture's; it appears
  // in the entries alone. 271 is 0x010F.
  Field thumbnail_make = ascii(C::tiff, 0x010F, {"Thumb"});
  thumbnail_make.directory = 1;
  m = from_exif({thumbnail_make});
  EXPECT_EQ(m.camera_make, std::nullopt);
  ASSERT_EQ(m.entries.size(), 1u);
  EXPECT_EQ(m.entries[0], (Entry{"Thumbnail", "Tag(Tiff, 271)", "Thumb"}));
}

TEST(Entries, GroupsNamesAndValues) {
  // Unlike ascii_value, an entry keeps empty strings: the two join to "Canon, ", which is trimmed
  // to "Canon,".
  Field make = ascii(C::tiff, 0x010F, {"Canon", ""});
  make.name = "Make";
  EXPECT_EQ(entry(make), (Entry{"Image", "Make", "Canon,"}));

  Field note = field(C::exif, 0x927C, Type::undefined, 40000);
  note.name = "MakerNote";
  note.display = "40000 bytes undefined data";
  EXPECT_EQ(entry(note), (Entry{"Photo", "MakerNote", "(40000 bytes)"}));
  // Undefined data shows its size even when its display is short.
  Field comment = field(C::exif, 0x9286, Type::undefined, 3);
  comment.display = "abc";
  EXPECT_EQ(entry(comment).value, "(3 bytes)");

  // 300 shorts of 2 bytes make 600 bytes, shown because the list itself is over the limit of 256.
  // That limit applies after trimming and counts characters, not bytes.
  Field shorts = integer(C::exif, 59932, std::vector<std::uint32_t>(300, 1000));
  for (int i = 0; i < 300; ++i) shorts.display += i == 0 ? "1000" : ", 1000";
  EXPECT_EQ(entry(shorts), (Entry{"Photo", "Tag(Exif, 59932)", "(600 bytes)"}));
  shorts.display = " " + std::string(256, 'x') + "\n";  // 256 after trimming: kept
  EXPECT_EQ(entry(shorts).value, std::string(256, 'x'));
  shorts.display = std::string(257, 'x');
  EXPECT_EQ(entry(shorts).value, "(600 bytes)");
  Field accents = integer(C::exif, 59932, {1});
  std::string e_acute;
  for (int i = 0; i < 256; ++i) e_acute += "\xc3\xa9";
  accents.display = e_acute;  // 256 characters in 512 bytes
  EXPECT_EQ(entry(accents).value, e_acute);

  // The size includes the NULs: 301 + 2 = 303.
  Field long_text = ascii(C::tiff, 0x010E, {std::string(300, 'a'), "b"});
  EXPECT_EQ(entry(long_text).value, "(303 bytes)");

  struct Group {
    C context;
    std::uint8_t directory;
    const char* group;
    const char* unnamed;
  };
  const Group groups[] = {{C::tiff, 0, "Image", "Tag(Tiff, 1)"},   {C::tiff, 1, "Thumbnail", "Tag(Tiff, 1)"},
                          {C::exif, 0, "Photo", "Tag(Exif, 1)"},   {C::gps, 0, "GPS", "Tag(Gps, 1)"},
                          {C::interop, 0, "Interop", "Tag(Interop, 1)"}};
  // An unknown type has no element size, so a count of 4 still gives 0 bytes.
  for (const Group& g : groups) {
    EXPECT_EQ(entry(field(g.context, 1, Type::unknown, 4, g.directory)), (Entry{g.group, g.unnamed, "(0 bytes)"}));
  }
}

// The whole text is compared, so a renamed, dropped or moved key fails here.
TEST(Facts, JsonKeepsEveryKeyInOrder) {
  EXPECT_EQ(lv_base::json::to_compact_text(to_json(Metadata{})),
            R"({"cameraMake":null,"cameraModel":null,"lens":null,"exposureTime":null,"fNumber":null,"iso":null,)"
            R"("focalLengthMm":null,"focalLength35mm":null,"exposureBiasEv":null,"flash":null,)"
            R"("whiteBalance":null,"dateTaken":null,"orientation":null,"gps":null,"software":null,"artist":null,)"
            R"("copyright":null,"description":null,"dpi":null,"entries":[]})");
  Metadata m;
  m.f_number = 28 / 10.f;
  m.focal_length_mm = 4.2f;
  m.dpi = {72.f, float(72 * 2.54)};
  m.gps = Gps{48.8584, -2.2945, std::nullopt};
  m.entries.push_back({"Image", "Make", "Canon"});
  const auto json = to_json(m);
  EXPECT_EQ(json["fNumber"].dump(), "2.8");
  EXPECT_EQ(json["focalLengthMm"].dump(), "4.2");
  EXPECT_EQ(lv_base::json::to_compact_text(json["dpi"]), "[72.0,182.88]");
  EXPECT_EQ(lv_base::json::to_compact_text(json["gps"]), R"({"latitude":48.8584,"longitude":-2.2945,"altitudeM":null})");
  EXPECT_EQ(lv_base::json::to_compact_text(json["entries"]), R"([{"group":"Image","tag":"Make","value":"Canon"}])");
}

}  // namespace
}  // namespace lv_meta
