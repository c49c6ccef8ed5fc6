// The enlarged pointer's rules against a cursor that only remembers what it was told, and the marker
// that carries the user's own size across a crash.

#include "lv_record/pointer.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "lv_test/scratch_dir.hpp"

namespace lv_record {
namespace {

namespace fs = std::filesystem;

// current() keeps answering whatever the test put in `user`: apply() never changes it, so a test
// plays the desktop's reaction itself. An empty optional stands for a size that cannot be read.
class FakeCursor final : public CursorSize {
 public:
  std::optional<double> standard_size = 1.0;
  std::optional<double> user = 1.0;
  bool refuse = false;
  std::vector<double> applied;

  std::optional<double> standard() override { return standard_size; }
  std::optional<double> current() override { return user; }
  bool apply(double size) override {
    // Noted before the refusal is answered, so a refused change still shows in `applied`.
    applied.push_back(size);
    return !refuse;
  }
};

// A missing file gives nullopt and an empty one gives "", so a test can tell "no marker" from "a
// marker with no text".
std::optional<std::string> text_if_any(const fs::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class BigPointerTest : public ::testing::Test {
 protected:
  lv_test::ScratchDir dir;
  fs::path marker = dir / "lorvane-pointer-scale";
  FakeCursor cursor;
  // Members are built in the order they are declared, so `cursor` and `marker` must stay above the
  // pointer that is made from them.
  BigPointer pointer{cursor, marker};
};

TEST_F(BigPointerTest, BigTriplesTheStandardSizeAndRemembersTheUsersOwn) {
  struct Case {
    double user;
    double big;
    // The big size is three times the standard 1.0 unless the user's own is larger: 1.5 goes up to
    // 3.0, while 4.0 already exceeds 3.0 and is applied as it is. The marker holds the user's
    // size, not the big one.
    const char* marker;
  } cases[] = {{1.0, 3.0, "1"}, {4.0, 4.0, "4"}, {1.5, 3.0, "1.5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    FakeCursor fresh;
    fresh.user = c.user;
    BigPointer big(fresh, marker);
    ASSERT_TRUE(big.set_big(true));
    EXPECT_EQ(fresh.applied, std::vector<double>{c.big});
    EXPECT_EQ(text_if_any(marker), c.marker);
    struct stat status {};
    ASSERT_EQ(::stat(marker.c_str(), &status), 0);
    // The mask drops the file type bits that stat puts in the same field, leaving only the
    // permissions.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_TRUE(big.set_big(false));
    EXPECT_EQ(fresh.applied.back(), c.user);
    EXPECT_FALSE(fs::exists(marker));
  }
}

TEST_F(BigPointerTest, BigTwiceThenOffGivesBackTheUsersSize) {
  cursor.user = 2.0;
  ASSERT_TRUE(pointer.set_big(true));
  cursor.user = 3.0;  // what the desktop reports while it is big must not become "the user's"
  ASSERT_TRUE(pointer.set_big(true));
  EXPECT_EQ(text_if_any(marker), "2");
  ASSERT_TRUE(pointer.set_big(false));
  EXPECT_EQ(cursor.applied, (std::vector<double>{3.0, 3.0, 2.0}));
  // A second off succeeds without touching the cursor: the list still holds the three sizes from
  // before.
  EXPECT_TRUE(pointer.set_big(false));
  EXPECT_EQ(cursor.applied.size(), 3u);
}

TEST_F(BigPointerTest, OffWithoutBigChangesNothing) {
  EXPECT_TRUE(pointer.set_big(false));
  EXPECT_TRUE(cursor.applied.empty());
}

TEST_F(BigPointerTest, AnUnreadableOrAbsurdSizeRefusesWithoutAMarker) {
  // 1.0 / 0.0 is infinity. Each of the four must be refused before anything is written or applied,
  // since a marker holding such a size could not be restored later.
  for (std::optional<double> user : {std::optional<double>{}, std::optional<double>{0.0},
                                     std::optional<double>{-1.0}, std::optional<double>{1.0 / 0.0}}) {
    cursor.user = user;
    EXPECT_FALSE(pointer.set_big(true));
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(cursor.applied.empty());
  }
  // Now the user's size is good and only the standard one is unknown, which must refuse as well.
  cursor.user = 1.0;
  cursor.standard_size.reset();
  EXPECT_FALSE(pointer.set_big(true));
  EXPECT_TRUE(pointer.set_big(false));  // nothing was saved, so nothing to restore
  EXPECT_TRUE(cursor.applied.empty());
}

TEST_F(BigPointerTest, ARefusedChangeAnswersFalseAndOffStillRemovesTheMarker) {
  cursor.refuse = true;
  EXPECT_FALSE(pointer.set_big(true));
  // The marker outlives the refused change, so off still has a size to go back to: it tries 1.0,
  // is refused again, answers false and removes the marker all the same.
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_FALSE(pointer.set_big(false));
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(cursor.applied, (std::vector<double>{3.0, 1.0}));
}

TEST_F(BigPointerTest, AMarkerPlantedAsALinkIsReplacedNotWrittenThrough) {
  const fs::path victim = dir / "victim";
  std::ofstream(victim) << "keep";
  // Opening the marker path for writing in the ordinary way would follow this link and overwrite
  // "keep".
  fs::create_symlink(victim, marker);
  ASSERT_TRUE(pointer.set_big(true));
  EXPECT_EQ(text_if_any(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(marker));
  EXPECT_EQ(text_if_any(marker), "1");
}

TEST_F(BigPointerTest, ALeftOverMarkerRestoresItsSizeAndGoes) {
  struct Case {
    const char* text;
    std::vector<double> applied;
  } cases[] = {{" \n1.5\r\n ", {1.5}}, {"24", {24.0}}, {"abc", {}}, {"0", {}}, {"-2", {}},
               {"nan", {}},           {"1.5x", {}},  {"", {}},    {"inf", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakeCursor fresh;
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the next line reads it.
    std::ofstream(marker) << c.text;
    BigPointer(fresh, marker).restore_left_over();
    EXPECT_EQ(fresh.applied, c.applied);
    EXPECT_FALSE(fs::exists(marker));
  }
}

TEST_F(BigPointerTest, NoMarkerNoChangeAndAFifoMarkerDoesNotHang) {
  pointer.restore_left_over();
  EXPECT_TRUE(cursor.applied.empty());
  // Opening a FIFO for reading normally blocks until somebody opens it for writing, and nobody
  // does here.
  ASSERT_EQ(::mkfifo(marker.c_str(), 0600), 0);
  pointer.restore_left_over();
  EXPECT_TRUE(cursor.applied.empty());
  // symlink_status looks at the directory entry itself and does not open it.
  EXPECT_FALSE(fs::exists(fs::symlink_status(marker)));
}

TEST(PointerSizeText, ShortestPlainDecimal) {
  EXPECT_EQ(size_text(1.0f), "1");
  EXPECT_EQ(size_text(1.5f), "1.5");
  // 0.1f is not exactly 0.1: widened to double it prints as 0.10000000149011612. The text has to
  // be the shortest that still names the float, and 1e7f must come out without an exponent.
  EXPECT_EQ(size_text(0.1f), "0.1");
  EXPECT_EQ(size_text(72.0f), "72");
  EXPECT_EQ(size_text(1e7f), "10000000");
}

TEST(PointerModes, ReadFromTheirNamesOnly) {
  using lv_base::json::Json;
  // A mode is read from a plain string or from a map whose single key is the name, with null as
  // its value.
  const std::pair<Json, Pointer> good[] = {{"hidden", Pointer::hidden}, {"normal", Pointer::normal},
                                          {"big", Pointer::big},       {Json::parse(R"({"big":null})"), Pointer::big}};
  for (const auto& [json, mode] : good) {
    const auto read = read_pointer(json);
    ASSERT_TRUE(read) << json.dump();
    EXPECT_EQ(*read, mode);
    // The name written for a mode must read back as the same mode.
    EXPECT_EQ(read_pointer(Json(pointer_name(mode))), mode);
  }
  // The messages are compared whole, so any change of wording in the reader fails here.
  const std::pair<Json, const char*> bad[] = {
      {"Big", "unknown variant `Big`, expected one of `hidden`, `normal`, `big`"},
      {1, "invalid type: integer `1`, expected string or map"},
      {Json::parse(R"({"big":null,"normal":null})"), "invalid value: map, expected map with a single key"},
  };
  for (const auto& [json, message] : bad) {
    const auto read = read_pointer(json);
    ASSERT_FALSE(read) << json.dump();
    EXPECT_EQ(read.error().message, message);
  }
}

TEST(PointerModes, OnlyHiddenLeavesThePointerOut) {
  EXPECT_FALSE(shows_pointer(Pointer::hidden));
  EXPECT_TRUE(shows_pointer(Pointer::normal));
  EXPECT_TRUE(shows_pointer(Pointer::big));
}

}  // namespace
}  // namespace lv_record
