/*
 * Checks how a save names its temporary file and what becomes of that file. The first test feeds
 * fixed values to temporary_path. The fixture tests run SiblingTemp::create in a fresh folder, two
 * of them with a scripted clock, so that the names it will try are known beforehand and can be
 * occupied. One test goes on to commit, one expects create to fail, and one drops the temporary
 * uncommitted.
 */
#include "sibling_temp.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace lv_ora {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryPath, NameFormBesideTheDestination) {
  // The last two rows hold the less obvious rules: a byte that is not UTF-8 stays as it is in the
  // folder but becomes U+FFFD in the file name, and a destination ending in a slash has an empty
  // file name, which gives `..3-5.tmp`.
  const struct {
    fs::path destination;
    long pid;
    std::uint32_t nanoseconds;
    fs::path expected;
  } cases[] = {
      {"/a/b/Pic.ora", 4242, 123456789, "/a/b/.Pic.ora.4242-123456789.tmp"},
      {"Pic.ora", 7, 0, ".Pic.ora.7-0.tmp"},
      {"/a/b\xFF/c\xFF.ora", 1, 999999999, "/a/b\xFF/.c\uFFFD.ora.1-999999999.tmp"},
      {"/a/b/", 3, 5, "/a/b/..3-5.tmp"},
  };
  for (const auto& c : cases) EXPECT_EQ(temporary_path(c.destination, c.pid, c.nanoseconds), c.expected);
}

class SiblingTempTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "lv_ora_temp_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    readings_ = 0;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A clock that repeats its first reading once before moving on, or repeats it for ever.
  static std::uint32_t repeats_once() { return readings_++ < 2 ? 5 : 6; }
  static std::uint32_t stuck() { return 5; }

  fs::path dir_;
  // Static because the clocks are static functions; it therefore outlives a single test, and SetUp
  // puts it back to 0.
  static inline int readings_ = 0;
};

// Another save, or an attacker, already holds the first name: a link to a file we must not write.
TEST_F(SiblingTempTest, TakenNameIsNeverOpenedAndAFreshOneIsTried) {
  const fs::path destination = dir_ / "Pic.ora";
  const fs::path victim = dir_ / "victim";
  std::ofstream(victim) << "precious";
  const fs::path planted = temporary_path(destination, ::getpid(), 5);
  fs::create_symlink(victim, planted);
  {
    // The clock reads 5, 5, 6, so the name ending in 6 is the first that the planted link does not
    // hold.
    auto temp = SiblingTemp::create(destination, repeats_once);
    ASSERT_TRUE(temp) << temp.error().message;
    EXPECT_EQ(temp->path(), temporary_path(destination, ::getpid(), 6));
    std::fputs("new", temp->stream());
    ASSERT_TRUE(temp->commit());
  }
  std::string content;
  std::getline(std::ifstream(destination), content);
  EXPECT_EQ(content, "new");
  std::getline(std::ifstream(victim), content);
  EXPECT_EQ(content, "precious");
  EXPECT_TRUE(fs::is_symlink(planted));
}

TEST_F(SiblingTempTest, ANameThatStaysTakenIsReported) {
  const fs::path destination = dir_ / "Pic.ora";
  std::ofstream(temporary_path(destination, ::getpid(), 5)) << "other save";
  // With a clock that never moves on, create has to give up with an error instead of trying for
  // ever.
  const auto temp = SiblingTemp::create(destination, stuck);
  ASSERT_FALSE(temp);
  EXPECT_EQ(temp.error().code, std::errc::file_exists);
  EXPECT_FALSE(fs::exists(destination));
}

TEST_F(SiblingTempTest, DroppedWithoutCommitRemovesItself) {
  const fs::path destination = dir_ / "Pic.ora";
  fs::path path;
  {
    auto temp = SiblingTemp::create(destination);
    ASSERT_TRUE(temp);
    path = temp->path();
    EXPECT_TRUE(fs::exists(path));
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
}  // namespace lv_ora
