/*
 * Checks that a folder meant for one user ends up with mode 0700, and that a link, a plain file or
 * another user's folder is refused. Each test works in a fresh temporary folder that is removed
 * afterwards.
 */
#include "lv_base/private_temp.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace lv_base {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& p) {
  struct stat info {};
  // lstat reports on a link itself instead of its target.
  EXPECT_EQ(::lstat(p.c_str(), &info), 0) << p;
  // Keeps the permission, setuid, setgid and sticky bits and drops the file type, so results
  // compare directly with values like 0700.
  return info.st_mode & 07777;
}

class PrivateDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string; afterwards
    // it holds the real path.
    std::string pattern = (fs::temp_directory_path() / "lv-base-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_F(PrivateDir, CreatesAFolderOnlyItsOwnerCanEnter) {
  ::umask(0);  // even with nothing masked, the folder must not be open to others
  auto dir = ensure_private_dir(root_ / "lorvane");
  ASSERT_TRUE(dir) << dir.error().message;
  EXPECT_EQ(*dir, root_ / "lorvane");
  EXPECT_EQ(mode_of(*dir), 0700);
  EXPECT_TRUE(ensure_private_dir(root_ / "lorvane")) << "an existing private folder is accepted";
}

TEST_F(PrivateDir, TightensAnOpenFolderOfOurOwn) {
  fs::create_directory(root_ / "open");
  ::chmod((root_ / "open").c_str(), 0777);
  // An open folder of the caller's own is accepted and its mode corrected, not refused.
  ASSERT_TRUE(ensure_private_dir(root_ / "open"));
  EXPECT_EQ(mode_of(root_ / "open"), 0700);
}

TEST_F(PrivateDir, RefusesAPlantedSymbolicLink) {
  fs::create_directory(root_ / "target");
  ::chmod((root_ / "target").c_str(), 0755);
  fs::create_directory_symlink(root_ / "target", root_ / "link");
  auto dir = ensure_private_dir(root_ / "link");
  ASSERT_FALSE(dir);
  EXPECT_NE(dir.error().message.find("symbolic link"), std::string::npos) << dir.error().message;
  // A chmod that followed the link would have turned this into 0700.
  EXPECT_EQ(mode_of(root_ / "target"), 0755) << "nothing is changed through the link";
}

TEST_F(PrivateDir, RefusesSomethingThatIsNotAFolder) {
  // The temporary stream closes at the end of this statement, so the file exists before the check.
  std::ofstream(root_ / "file") << "x";
  auto dir = ensure_private_dir(root_ / "file");
  ASSERT_FALSE(dir);
  EXPECT_NE(dir.error().message.find("not a folder"), std::string::npos) << dir.error().message;
}

TEST_F(PrivateDir, RefusesAFolderOwnedBySomeoneElse) {
  fs::path foreign = "/";  // without root we cannot make one, but the root folder is never ours
  // Only root can give a folder away with chown, so this branch can also check that the refused
  // folder keeps its mode.
  if (::geteuid() == 0) {
    foreign = root_ / "foreign";
    fs::create_directory(foreign);
    ::chmod(foreign.c_str(), 0777);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  }
  auto dir = ensure_private_dir(foreign);
  ASSERT_FALSE(dir);
  EXPECT_NE(dir.error().message.find("belongs to another user"), std::string::npos) << dir.error().message;
  if (::geteuid() == 0) {
    EXPECT_EQ(mode_of(foreign), 0777) << "a foreign folder is left as it was";
  }
}

TEST_F(PrivateDir, ReportsAMissingParentAsNotFound) {
  auto dir = ensure_private_dir(root_ / "missing" / "lorvane");
  ASSERT_FALSE(dir);
  // Only the last folder is created; a missing parent is an error the caller can recognise.
  EXPECT_TRUE(dir.error().is_not_found()) << dir.error().message;
}

TEST_F(PrivateDir, BaseLivesInTheRuntimeFolderWhenThereIsOne) {
  ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
  auto base = private_temp_base();
  ASSERT_TRUE(base) << base.error().message;
  EXPECT_EQ(*base, root_ / "lorvane");
  EXPECT_EQ(mode_of(*base), 0700);
}

TEST_F(PrivateDir, BaseFallsBackToAPerUserFolderInTmp) {
  ::unsetenv("XDG_RUNTIME_DIR");
  auto base = private_temp_base();
  ASSERT_TRUE(base) << base.error().message;
  // The user id is part of the name, so users sharing /tmp get separate folders: for id 1000 the
  // name ends in -1000.
  EXPECT_EQ(*base, fs::path("/tmp/lorvane-" + std::to_string(::geteuid())));
  EXPECT_EQ(mode_of(*base), 0700);
}

}  // namespace
}  // namespace lv_base
