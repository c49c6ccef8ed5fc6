/*
 * Runs read_file on real files: pictures put together byte by byte in a scratch directory, and
 * fixtures in several container formats. The builders nest, from le for numbers through directory
 * and tiff to jpeg_with, so one known record can be wrapped in another container or cut short. The
 * last test compares the facts with exiftool's reading of the same fixtures, and is skipped when
 * exiftool gives no answer.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lv_base/child_process.hpp"
#include "lv_meta/metadata.hpp"
#include "lv_test/scratch_dir.hpp"

namespace lv_meta {

// Stays outside the unnamed namespace so that GoogleTest finds it by argument-dependent lookup on
// Entry.
void PrintTo(const Entry& e, std::ostream* out) { *out << e.group << " | " << e.tag << " | " << e.value; }

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A little-endian TIFF structure: header, then the Exif directory, then the first directory.
struct Tag {
  std::uint16_t id, type;
  // In units of the type, not in bytes.
  std::uint32_t count;
  std::string value;  // little-endian bytes
};

// The lowest byte comes first: le(300, 2) gives 2C 01. Higher bytes that do not fit are dropped.
std::string le(std::uint32_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  return out;
}

// Offsets count from the start of the structure, so the caller must pass the place where this
// directory will lie. Values begin after the 2-byte count, 12 bytes per tag and the 4-byte link to
// the next directory: for 3 tags at 8, that is 8 + 2 + 36 + 4 = 50.
std::string directory(std::uint32_t at, const std::vector<Tag>& tags) {
  std::string head = le(static_cast<std::uint32_t>(tags.size()), 2), values;
  const std::uint32_t data = at + 2 + 12 * static_cast<std::uint32_t>(tags.size()) + 4;
  for (const Tag& tag : tags) {
    head += le(tag.id, 2) + le(tag.type, 2) + le(tag.count, 4);
    // Up to 4 bytes sit in the tag itself. A longer value leaves its offset there, taken before
    // the value is appended, and an odd length is padded so that the next value starts at an even
    // offset.
    if (tag.value.size() <= 4) {
      head += tag.value + std::string(4 - tag.value.size(), '\0');
    } else {
      head += le(data + static_cast<std::uint32_t>(values.size()), 4);
      values += tag.value + std::string(tag.value.size() % 2, '\0');
    }
  }
  return head + le(0, 4) + values;
}

// The Exif directory directly follows the 8-byte header, so its offset, 8, is known when the first
// directory is built. That one points to it with tag 0x8769, added last because tags must ascend;
// the tags in first have to be lower.
std::string tiff(const std::vector<Tag>& first, const std::vector<Tag>& exif) {
  const std::string exif_ifd = directory(8, exif);
  const auto first_at = static_cast<std::uint32_t>(8 + exif_ifd.size());
  std::vector<Tag> with_pointer = first;
  with_pointer.push_back({0x8769, 4, 1, le(8, 4)});
  return "II*" + std::string(1, '\0') + le(first_at, 4) + exif_ifd + directory(first_at, with_pointer);
}

// The segment length is big-endian and counts its own 2 bytes but not the marker. With 16 bits, it
// limits the structure to 65535 - 2 - 6 = 65527 bytes.
std::string jpeg_with(const std::string& structure) {
  const std::string segment = std::string("Exif\0\0", 6) + structure;
  const auto length = static_cast<std::uint32_t>(segment.size() + 2);
  return std::string("\xFF\xD8\xFF\xE1") + char(length >> 8) + char(length & 0xFF) + segment + "\xFF\xD9";
}

class ReadFile : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of its statement, so the file is complete before the
  // path is returned.
  fs::path write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }

  // A camera's record with a large maker note and a long list of numbers under a tag nobody names.
  static std::string camera_record() {
    // The 10 bytes of the make split at their NULs into "Canon", "" and two blanks. The model fits
    // into its tag, the make needs an offset.
    return tiff({{0x010F, 2, 10, std::string("Canon\0\0  \0", 10)}, {0x0110, 2, 4, std::string("R5\0\0", 4)}},
                {{0x829D, 5, 1, le(28, 4) + le(10, 4)},
                 {0x927C, 7, 40000, std::string(40000, 'm')},
                 {0xE000, 3, 300, [] {
                    std::string v;
                    for (int i = 0; i < 300; ++i) v += le(1000 + i, 2);
                    return v;
                  }()}});
  }

  // Must be declared before dir_, which is initialised from it.
  lv_test::ScratchDir scratch_;
  const fs::path& dir_ = scratch_.path();
};

// Returns the first match, or an empty Entry, which then fails the caller's comparison.
Entry entry_named(const Metadata& m, const std::string& tag) {
  for (const Entry& e : m.entries)
    if (e.tag == tag) return e;
  return {};
}

TEST_F(ReadFile, JpegRecordWithALargeMakerNote) {
  auto m = read_file(write("camera.jpg", jpeg_with(camera_record())));
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_EQ(m->camera_make, "Canon");
  EXPECT_EQ(m->camera_model, "R5");
  EXPECT_EQ(m->f_number, 2.8f);
  // The entry keeps the blank strings and is trimmed only after joining, while camera_make drops
  // them.
  EXPECT_EQ(entry_named(*m, "Make"), (Entry{"Image", "Make", "Canon, ,"}));
  EXPECT_EQ(entry_named(*m, "MakerNote"), (Entry{"Photo", "MakerNote", "(40000 bytes)"}));
  EXPECT_EQ(entry_named(*m, "Tag(Exif, 57344)"), (Entry{"Photo", "Tag(Exif, 57344)", "(600 bytes)"}));
  EXPECT_EQ(entry_named(*m, "FNumber").group, "Photo");
  // Two tags of the first directory and three of the Exif one; the pointer 0x8769 is not listed.
  EXPECT_EQ(m->entries.size(), 5u);  // nothing added that the file does not hold

  // The same record as a TIFF file of its own, and in a WebP after a chunk of odd length (padded).
  const std::string webp_chunks = "ICCP" + le(3, 4) + "abc" + std::string(1, '\0') + "EXIF" +
                                  le(static_cast<std::uint32_t>(camera_record().size()), 4) + camera_record();
  // The RIFF size covers "WEBP" and the chunks, not the 8 bytes before them.
  const std::string webp = "RIFF" + le(static_cast<std::uint32_t>(4 + webp_chunks.size()), 4) + "WEBP" + webp_chunks;
  for (const auto& [name, bytes] : {std::pair{"camera.tif", camera_record()}, std::pair{"camera.webp", webp}}) {
    auto other = read_file(write(name, bytes));
    ASSERT_TRUE(other) << name;
    EXPECT_EQ(other->camera_model, "R5") << name;
    EXPECT_EQ(other->entries.size(), 5u) << name;
  }
}

// Damage inside a regular file is no error: the call succeeds and the facts are missing.
TEST_F(ReadFile, DamagedOrMissingRecordsGiveWhatCanBeRead) {
  const std::string jpeg = jpeg_with(camera_record());
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The first directory lies at 40658 in the structure, so a cut at 300 loses it. Other cases
  // claim offsets or sizes far past their end; PNG lengths are big-endian, so the bytes FF FF FF
  // F0 mean 0xFFFFFFF0.
  const Case cases[] = {
      {"cut.jpg", jpeg.substr(0, 300)},
      {"no-record.jpg", std::string("\xFF\xD8\xFF\xDA\x00\x02\xFF\xD9", 8)},
      {"garbage.tif", "II*" + std::string(1, '\0') + le(0xFFFFFF00, 4) + std::string(50, '\xff')},
      {"lying.png", std::string("\x89PNG\r\n\x1a\n", 8) + le(0xF0FFFFFF, 4) + "eXIf" + "II*"},
      {"lying.webp", "RIFF" + le(100, 4) + "WEBPEXIF" + le(0xFFFFFFF0, 4) + "MM"},
      {"lying.heic", std::string("\0\0\0\x18" "ftypheic", 12) + std::string(40, '\xff')},
      {"text.txt", "just words"},
      {"empty.jpg", ""},
  };
  for (const Case& c : cases) {
    auto m = read_file(write(c.name, c.bytes));
    ASSERT_TRUE(m) << c.name << ": " << m.error().message;
    EXPECT_EQ(m->camera_model, std::nullopt) << c.name;
  }
}

TEST_F(ReadFile, OnlyRegularFilesAreRead) {
  EXPECT_TRUE(read_file(dir_ / "missing.jpg").error().is_not_found());
  EXPECT_FALSE(read_file(dir_));
  // A plain blocking open of a pipe for reading waits for a writer, which never comes here, so the
  // test would hang.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.jpg").c_str(), 0600), 0);
  EXPECT_FALSE(read_file(dir_ / "pipe.jpg"));  // refused at once, never waited on
  // The length 5 keeps the NUL, which puts one in the middle of the path.
  EXPECT_FALSE(read_file((dir_ / "x.jpg").string() + std::string("\0.png", 5)));
}

fs::path fixture(const std::string& name) { return fs::path(LV_FIXTURES_DIR) / name; }

TEST(Fixtures, EachContainerGivesItsRecord) {
  auto jpeg = read_file(fixture("jpeg-exif/tokyo.jpg"));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->camera_model, "iPhone 6s");
  EXPECT_EQ(jpeg->lens, "iPhone 6s back camera 4.15mm f/2.2");
  EXPECT_EQ(jpeg->exposure_time, "1/323 s");
  EXPECT_EQ(jpeg->flash, "Did not fire, suppressed");
  EXPECT_EQ(jpeg->white_balance, "Auto");
  EXPECT_EQ(jpeg->focal_length_35mm, 29u);
  EXPECT_EQ(jpeg->date_taken, "2018-02-17T16:39:33");
  EXPECT_EQ(jpeg->dpi, (std::pair{72.f, 72.f}));
  EXPECT_EQ(entry_named(*jpeg, "MakerNote").value, "(836 bytes)");

  // Bogus values everywhere: what makes sense is read, the rest is left out.
  auto bogus = read_file(fixture("jpeg-exif/exif_gps.jpg"));
  ASSERT_TRUE(bogus);
  EXPECT_EQ(bogus->camera_make, "Make");
  EXPECT_EQ(bogus->software, "PIL");
  EXPECT_EQ(bogus->gps, std::nullopt);
  EXPECT_EQ(bogus->dpi, std::nullopt);

  auto png = read_file(fixture("png/exif2c08.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->copyright, "2017 Willem van Schaik");
  EXPECT_EQ(entry_named(*png, "UserComment").value, "(16 bytes)");

  auto webp = read_file(fixture("webp/hopper_orientation_6.webp"));
  ASSERT_TRUE(webp);
  EXPECT_EQ(webp->orientation, 6);

  auto tiff_file = read_file(fixture("tiff/flower-rgb-contig-16.tif"));
  ASSERT_TRUE(tiff_file);
  EXPECT_EQ(tiff_file->software, "GraphicsMagick 1.2 unreleased Q32 http://www.GraphicsMagick.org/");

  auto heif = read_file(fixture("heif/camera.heic"));
  ASSERT_TRUE(heif);
  EXPECT_EQ(heif->camera_make, "Lorvane Test Camera");
  EXPECT_EQ(heif->exposure_time, "1/250 s");
  EXPECT_EQ(heif->date_taken, "2021-06-01T14:03:59+02:00");
  ASSERT_TRUE(heif->gps);
  EXPECT_DOUBLE_EQ(heif->gps->longitude, -2.2945);
  EXPECT_EQ(heif->gps->altitude_m, -12.0);
}

// exiftool's reading of the fixtures, as numbers ("-n").
nlohmann::json exiftool(const std::vector<std::string>& names) {
  const fs::path program = "/usr/bin/exiftool";
  // Null stands for a missing program, a failed run or a non-zero exit, and makes the caller skip.
  if (!fs::exists(program)) return nullptr;
  std::vector<std::string> arguments{"-j", "-n", "-EXIF:all"};
  // One run covers all names. It answers with one object per file in this order, and the caller
  // pairs them by index.
  for (const std::string& name : names) arguments.push_back(fixture(name).string());
  auto outcome = lv_base::run_child({program, arguments, {}, 1 << 20, 60s});
  if (!outcome || outcome->status != 0) return nullptr;
  return nlohmann::json::parse(outcome->output.begin(), outcome->output.end());
}

// Seconds from our text: "1/250 s" or "2.5 s".
double seconds(const std::string& text) {
  // std::stod stops at the blank before the unit, so "1/250 s" gives 1 / 250 = 0.004.
  if (text.starts_with("1/")) return 1 / std::stod(text.substr(2));
  return std::stod(text);
}

TEST(Fixtures, FactsAgreeWithExiftool) {
  const std::vector<std::string> names = {"jpeg-exif/tokyo.jpg", "png/exif2c08.png", "webp/hopper_orientation_6.webp",
                                          "tiff/flower-rgb-contig-16.tif", "heif/camera.heic"};
  const nlohmann::json theirs = exiftool(names);
  if (theirs.is_null()) GTEST_SKIP() << "exiftool is not installed";
  ASSERT_EQ(theirs.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const nlohmann::json& t = theirs[i];
    auto read = read_file(fixture(names[i]));
    ASSERT_TRUE(read);
    // Parsing the written text again compares the numbers as a reader of the JSON gets them.
    const nlohmann::json ours = nlohmann::json::parse(to_json(*read).dump());
    // Checks both directions: what exiftool does not report must be null in ours.
    const auto same_text = [&](const char* our_key, const char* their_key) {
      if (t.contains(their_key)) {
        EXPECT_EQ(ours[our_key], t[their_key].get<std::string>()) << our_key;
      } else {
        EXPECT_TRUE(ours[our_key].is_null()) << our_key;
      }
    };
    same_text("cameraMake", "Make");
    same_text("cameraModel", "Model");
    same_text("software", "Software");
    same_text("copyright", "Copyright");
    if (t.contains("Orientation")) {
      EXPECT_EQ(ours["orientation"], t["Orientation"]);
    }
    if (t.contains("FNumber")) {
      EXPECT_FLOAT_EQ(ours["fNumber"].get<float>(), t["FNumber"].get<float>());
    }
    if (t.contains("FocalLength")) {
      EXPECT_FLOAT_EQ(ours["focalLengthMm"].get<float>(), t["FocalLength"].get<float>());
    }
    // Follows the same fallback as our ISO; with neither tag, null is compared with null.
    const nlohmann::json their_iso = t.contains("ISO") ? t["ISO"] : t.value("ISOSpeed", nlohmann::json());
    EXPECT_EQ(ours["iso"], their_iso);
    if (t.contains("ExposureTime")) {
      const double exposure = t["ExposureTime"];
      // Our text rounds to 1 over a whole number, hence the tolerance of 1 percent.
      EXPECT_NEAR(seconds(ours["exposureTime"]), exposure, 0.01 * exposure);
    }
    if (t.contains("DateTimeOriginal")) {
      std::string date = t["DateTimeOriginal"];
      // Turns 2021:06:01 14:03:59 into 2021-06-01T14:03:59. Ours is cut to those 19 characters
      // because an offset may follow.
      date[4] = date[7] = '-';
      date[10] = 'T';
      EXPECT_EQ(ours["dateTaken"].get<std::string>().substr(0, 19), date);
    }
    // A missing unit counts as 2, inches. Other units are passed over, since our values are per
    // inch and exiftool's are as stored.
    if (t.value("ResolutionUnit", 2) == 2 && t.contains("XResolution") && t.contains("YResolution")) {
      EXPECT_EQ(ours["dpi"], nlohmann::json::array({t["XResolution"], t["YResolution"]}));
    }
    same_text("lens", "LensModel");
    if (t.contains("ExposureCompensation")) {
      EXPECT_FLOAT_EQ(ours["exposureBiasEv"].get<float>(), t["ExposureCompensation"].get<float>());
    }
    if (t.contains("FocalLengthIn35mmFormat")) {
      EXPECT_EQ(ours["focalLength35mm"], t["FocalLengthIn35mmFormat"]);
    }
    if (t.contains("GPSAltitude")) {
      // The EXIF group gives altitude and coordinates unsigned, with the reference in a tag of its
      // own, so the sign is applied here.
      const double below = t.value("GPSAltitudeRef", 0) == 1 ? -1 : 1;
      EXPECT_NEAR(ours["gps"]["altitudeM"].get<double>(), below * t["GPSAltitude"].get<double>(), 1e-9);
    }
    if (t.contains("GPSLatitude") && t.contains("GPSLongitude")) {
      const double south = t.value("GPSLatitudeRef", "N") == "S" ? -1 : 1;
      const double west = t.value("GPSLongitudeRef", "E") == "W" ? -1 : 1;
      // exiftool writes 15 significant digits.
      EXPECT_NEAR(ours["gps"]["latitude"].get<double>(), south * t["GPSLatitude"].get<double>(), 1e-9);
      EXPECT_NEAR(ours["gps"]["longitude"].get<double>(), west * t["GPSLongitude"].get<double>(), 1e-9);
    }
  }
}

}  // namespace
}  // namespace lv_meta
