/*
 * Checks which ffmpeg program find_ffmpeg picks for a given PATH. The tests fill scratch folders
 * with small scripts named ffmpeg, put those folders on PATH through PathOverride and compare the
 * path returned. PATH and the working folder belong to the whole process, so a test that changes
 * them has to put them back.
 */
#include "lv_media/ffmpeg_locator.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "lv_test/scratch_dir.hpp"
#include "media_test_support.hpp"

namespace lv_media {
namespace {

using lv_media_test::PathOverride;
using lv_media_test::write_fake_ffmpeg;

class FindFfmpeg : public ::testing::Test {
 protected:
  std::filesystem::path folder(const char* name) {
    const std::filesystem::path made = scratch_.path() / name;
    std::filesystem::create_directories(made);
    return made;
  }
  lv_test::ScratchDir scratch_;
};

TEST_F(FindFfmpeg, TakesTheFirstAbsolutePathEntryHoldingAnExecutable) {
  const auto first = folder("first"), second = folder("second");
  write_fake_ffmpeg(first, "exit 0");
  write_fake_ffmpeg(second, "exit 0");
  // The folders stand in PATH in the reverse of the order they were made in, so only the order in
  // PATH explains the result.
  PathOverride path(second.string() + ":" + first.string());
  EXPECT_EQ(find_ffmpeg(), second / "ffmpeg");
}

TEST_F(FindFfmpeg, PassesOverEmptyAndRelativeEntriesFoldersAndFilesThatCannotRun) {
  const auto here = folder("here"), not_runnable = folder("plain"), a_folder = folder("dir"),
             good = folder("good");
  write_fake_ffmpeg(here, "exit 0");
  write_fake_ffmpeg(not_runnable, "exit 0");
  std::filesystem::permissions(not_runnable / "ffmpeg",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // A folder usually has its execute bit set, so a check of permissions alone would accept this
  // one.
  std::filesystem::create_directory(a_folder / "ffmpeg");
  write_fake_ffmpeg(good, "exit 0");
  const std::filesystem::path before = std::filesystem::current_path();
  // The working folder now holds an ffmpeg that could run. An empty PATH entry and "." both mean
  // this folder to a shell, yet neither may be chosen.
  ASSERT_EQ(::chdir(here.c_str()), 0);
  PathOverride path(":.:here:" + not_runnable.string() + ":" + a_folder.string() + ":" + good.string());
  EXPECT_EQ(find_ffmpeg(), good / "ffmpeg");
  ASSERT_EQ(::chdir(before.c_str()), 0);
}

TEST_F(FindFfmpeg, FollowsASymbolicLinkToTheProgram) {
  const auto real = folder("real"), linked = folder("linked");
  write_fake_ffmpeg(real, "exit 0");
  std::filesystem::create_symlink(real / "ffmpeg", linked / "ffmpeg");
  PathOverride path(linked.string());
  // The path returned is the link itself, not the file it points to.
  EXPECT_EQ(find_ffmpeg(), linked / "ffmpeg");
}

TEST_F(FindFfmpeg, FallsBackToTheSystemFoldersWhenPathHasNone) {
  PathOverride path(folder("empty").string());
  // The result depends on the machine, so either system folder is accepted and the test is skipped
  // when neither holds a program that can run.
  const bool installed =
      ::access("/usr/local/bin/ffmpeg", X_OK) == 0 || ::access("/usr/bin/ffmpeg", X_OK) == 0;
  if (!installed) GTEST_SKIP() << "no ffmpeg installed";
  const auto found = find_ffmpeg();
  ASSERT_TRUE(found);
  EXPECT_TRUE(*found == "/usr/local/bin/ffmpeg" || *found == "/usr/bin/ffmpeg") << *found;
}

TEST_F(FindFfmpeg, LooksAgainAtEveryCall) {
  const auto bin = folder("bin");
  PathOverride path(bin.string());
  // This may be a system ffmpeg or nothing at all, so the last check compares with it instead of
  // expecting an empty result. A remembered answer would fail one of the two later checks.
  const auto before = find_ffmpeg();
  write_fake_ffmpeg(bin, "exit 0");
  EXPECT_EQ(find_ffmpeg(), bin / "ffmpeg");
  std::filesystem::remove(bin / "ffmpeg");
  EXPECT_EQ(find_ffmpeg(), before);
}

}  // namespace
}  // namespace lv_media
