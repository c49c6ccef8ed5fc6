/*
 * Checks how a file is written beside its destination under a temporary name and then takes the
 * destination's place. temporary_path builds the name, SiblingTemp creates the file and either
 * commits it or removes it when dropped, and replace_file does the whole job for a block of bytes.
 * The tests look at what is left in a private folder after success and after failure.
 */
#include "lv_base/sibling_temp.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <span>
#include <vector>
#include <string>

namespace lv_base {
namespace {

namespace fs = std::filesystem;

// The name is a dot, the file name, the process id and the nanoseconds without padding, then the
// suffix. A byte that is not UTF-8 becomes U+FFFD in the file name but stays as it is in the
// folder, and a destination ending in a slash has an empty file name, hence "..3-5.tmp".
TEST(TemporaryPath, NameFormBesideTheDestination) {
  const struct {
    fs::path destination;
    std::string_view suffix;
    long pid;
    std::uint32_t nanoseconds;
    fs::path expected;
  } cases[] = {
      {"/a/b/Pic.ora", ".tmp", 4242, 123456789, "/a/b/.Pic.ora.4242-123456789.tmp"},
      {"Pic.ora", ".tmp", 7, 0, ".Pic.ora.7-0.tmp"},
      {"/a/b\xFF/c\xFF.ora", ".tmp", 1, 999999999, "/a/b\xFF/.c\uFFFD.ora.1-999999999.tmp"},
      {"/a/b/", ".tmp", 3, 5, "/a/b/..3-5.tmp"},
      {"/a/Shot.png", ".lv-tmp", 12, 34, "/a/.Shot.png.12-34.lv-tmp"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(temporary_path(c.destination, c.suffix, c.pid, c.nanoseconds), c.expected);
}

class SiblingTempTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "lv_base_temp_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // The counter is static and outlives each fixture object, so it has to start again for every
    // test.
    readings_ = 0;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A clock that repeats its first reading once before moving on, or repeats it for ever.
  static std::uint32_t repeats_once() { return readings_++ < 2 ? 5 : 6; }
  static std::uint32_t stuck() { return 5; }

  fs::path dir_;
  // Static because the clocks are static functions with no fixture object to reach. Counts 0 and 1
  // read as 5, later ones as 6.
  static inline int readings_ = 0;
};

// Another save, or an attacker, already holds the first name: a link to a file we must not write.
TEST_F(SiblingTempTest, TakenNameIsNeverOpenedAndAFreshOneIsTried) {
  const fs::path destination = dir_ / "Pic.ora";
  const fs::path victim = dir_ / "victim";
  std::ofstream(victim) << "precious";
  // Uses this process's id and the clock's first reading, so it is the very name that create tries
  // first.
  const fs::path planted = temporary_path(destination, ".tmp", ::getpid(), 5);
  fs::create_symlink(victim, planted);
  {
    auto temp = SiblingTemp::create(destination, ".tmp", repeats_once);
    ASSERT_TRUE(temp) << temp.error().message;
    EXPECT_EQ(temp->path(), temporary_path(destination, ".tmp", ::getpid(), 6));
    std::fputs("new", temp->stream());
    ASSERT_TRUE(temp->commit());
  }
  std::string content;
  std::getline(std::ifstream(destination), content);
  EXPECT_EQ(content, "new");
  std::getline(std::ifstream(victim), content);
  EXPECT_EQ(content, "precious");
  // The link itself is also left in place, neither replaced nor deleted by the attempt on its
  // name.
  EXPECT_TRUE(fs::is_symlink(planted));
}

TEST_F(SiblingTempTest, ANameThatStaysTakenIsReported) {
  const fs::path destination = dir_ / "Pic.ora";
  std::ofstream(temporary_path(destination, ".tmp", ::getpid(), 5)) << "other save";
  // Every reading gives the same taken name, so create has to give up with an error instead of
  // trying for ever.
  const auto temp = SiblingTemp::create(destination, ".tmp", stuck);
  ASSERT_FALSE(temp);
  EXPECT_EQ(temp.error().code, std::errc::file_exists);
  EXPECT_FALSE(fs::exists(destination));
}

TEST_F(SiblingTempTest, DroppedWithoutCommitRemovesItself) {
  const fs::path destination = dir_ / "Pic.ora";
  fs::path path;
  {
    auto temp = SiblingTemp::create(destination, ".tmp");
    ASSERT_TRUE(temp);
    // Copied out because `temp` is gone after the block, when the path is checked again.
    path = temp->path();
    EXPECT_TRUE(fs::exists(path));
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(dir_));
}

std::string text_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(SiblingTempTest, ReplacingAFileSwapsItWholeOrLeavesItAlone) {
  const fs::path destination = dir_ / "Shot.png";
  // Longer than the new content, so that overwriting in place without truncating would leave a
  // visible tail.
  std::ofstream(destination) << "a longer old content";
  const std::string fresh = "new";
  // Only a view of the characters in `fresh`, which must outlive each use of it.
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(fresh.data()), fresh.size());
  ASSERT_TRUE(replace_file(destination, ".lv-tmp", bytes));
  EXPECT_EQ(text_of(destination), "new");

  // A folder in the way: the new file is made, the rename fails, and it is gone again.
  fs::create_directory(dir_ / "taken.png");
  const auto refused = replace_file(dir_ / "taken.png", ".lv-tmp", bytes);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, std::errc::is_a_directory);
  // The folder "no" does not exist, so there is nowhere to make the temporary file.
  const auto missing = replace_file(dir_ / "no" / "x.png", ".lv-tmp", bytes);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_not_found());

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted before the comparison,
  // which would also reveal a leftover temporary file.
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"Shot.png", "taken.png"}));
  EXPECT_TRUE(fs::is_empty(dir_ / "taken.png"));
}

}  // namespace
}  // namespace lv_base
