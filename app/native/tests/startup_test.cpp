// What start-up reads from the process and prepares on disk, and its clean-up at exit.

#include "lv_app_lib/startup.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lv_app_lib/app_state.hpp"
#include "startup/setup.hpp"
#include "test_files.hpp"

namespace lv_app_lib {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

TEST(MemoryBudget, ReadsWholeMebibytesAndFallsBackOnAnythingElse) {
  struct Case {
    std::optional<std::string_view> value;
    std::uint64_t bytes;
  };
  const Case cases[] = {
      {" 2048 ", 2'147'483'648},
      {"+512", 536'870'912},
      {"\u00a0\u300064\t\n", 64ull << 20},  // Unicode white space around it
      {"007", 7ull << 20},
      {std::nullopt, 1'610'612'736},
      {"-5", 1'610'612'736},
      {"", 1'610'612'736},
      {"   ", 1'610'612'736},
      {"+", 1'610'612'736},
      {"-", 1'610'612'736},
      {"++5", 1'610'612'736},
      {"12a", 1'610'612'736},
      {"1 2", 1'610'612'736},
      {"0", 1'610'612'736},
      {"18446744073709551616", 1'610'612'736},
      {"\xff"
       "64",
       1'610'612'736},  // not UTF-8
      // The largest count whose bytes fit in 64 bits, and the first that does not.
      {"17592186044415", 17'592'186'044'415ull << 20},
      {"17592186044416", 1'610'612'736},
      {"18446744073709551615", 1'610'612'736},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? "\"" + std::string(*c.value) + "\"" : "unset");
    EXPECT_EQ(memory_budget_from(c.value), c.bytes);
  }
}

class LaunchPaths : public ::testing::Test {
 protected:
  LaunchPaths() {
    testing::write_file(dir / "a.png", "a");
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "a.png", dir / "link.png");
    fs::create_symlink(dir / "nowhere", dir / "dangling.png");
    ::mkfifo((dir / "pipe").c_str(), 0600);
    testing::write_file(dir / "odd\xff.png", "x");
    canonical_a = fs::canonical(dir / "a.png").string();
    canonical_folder = fs::canonical(dir / "folder").string();
  }

  ScratchDir dir;
  std::string canonical_a;
  std::string canonical_folder;
};

TEST_F(LaunchPaths, KeepExistingFilesAndFoldersCanonicalInOrder) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  const std::vector<std::string> args = {"/usr/bin/lorvane",
                                         "a.png",
                                         "missing.png",
                                         "--automation",
                                         (dir / "folder").string(),
                                         "./folder/../a.png",
                                         "link.png",
                                         "dangling.png",
                                         "pipe",
                                         "odd\xff.png",
                                         "",
                                         "a.png"};
  auto paths = initial_paths_from_args(args);
  fs::current_path(previous);
  EXPECT_EQ(paths,
            (std::vector<std::string>{canonical_a, canonical_folder, canonical_a, canonical_a, canonical_a}));
  EXPECT_TRUE(initial_paths_from_args(std::vector<std::string>{}).empty());
  EXPECT_TRUE(initial_paths_from_args(std::vector<std::string>{"only-the-program"}).empty());
}

TEST_F(LaunchPaths, ALaterLaunchIsReadInItsOwnWorkingFolder) {
  const std::vector<std::string> args = {"a.png", "missing.png", (dir / "folder").string(), ""};
  EXPECT_EQ(second_launch_paths(args, dir.path().string()),
            (std::vector<std::string>{canonical_a, canonical_folder}));
  EXPECT_EQ(second_launch_paths(args, (dir / "folder").string()), std::vector<std::string>{canonical_folder});
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(ThumbnailFolder, IsMadeWithItsParentsAndKeptPrivate) {
  ScratchDir dir;
  auto made = make_thumbnail_folder(dir / "cache/app.lorvane.Lorvane");
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_EQ(*made, dir / "cache/app.lorvane.Lorvane/thumbs");
  EXPECT_EQ(mode_of(*made), 0700u);

  fs::create_directory(dir / "open");
  fs::create_directory(dir / "open/thumbs");
  ::chmod((dir / "open/thumbs").c_str(), 0755);
  testing::write_file(dir / "open/thumbs/kept.jpg", "jpeg");
  ASSERT_TRUE(make_thumbnail_folder(dir / "open"));
  EXPECT_EQ(mode_of(dir / "open/thumbs"), 0700u);
  EXPECT_TRUE(fs::exists(dir / "open/thumbs/kept.jpg"));

  fs::create_directory(dir / "blocked");
  testing::write_file(dir / "blocked/thumbs", "a file in the way");
  EXPECT_FALSE(make_thumbnail_folder(dir / "blocked"));
}

TEST(RunEvents, TheFinalExitDeletesTheDerivedPictures) {
  AppState state(1u << 30);
  auto derived = state.store.insert_derived({4, 4, std::vector<std::uint8_t>(64, 200)}, "Edited");
  ASSERT_TRUE(derived) << derived.error().text();
  const fs::path spill = derived->path;
  ASSERT_TRUE(fs::exists(spill));

  for (auto kind : {lv_shell::RunEventKind::ready, lv_shell::RunEventKind::exit_requested}) {
    on_run_event(state, lv_shell::RunEvent(kind));
    EXPECT_TRUE(fs::exists(spill));
  }
  on_run_event(state, lv_shell::RunEvent(lv_shell::RunEventKind::exit));
  EXPECT_FALSE(fs::exists(spill));
  EXPECT_FALSE(fs::exists(spill.parent_path()));
}

}  // namespace
}  // namespace lv_app_lib
