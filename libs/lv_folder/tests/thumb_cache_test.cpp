/*
 * Checks the thumbnail cache through the files it leaves in a fresh folder. An entry and a side
 * length hash to a key, and the key plus .jpg or .png is the file name. The modification time
 * serves as the last use: get renews it, and prune deletes from the oldest on until the total is
 * within the limit. Since the state lies in the folder, a test can prepare or inspect it without
 * going through the cache.
 */
#include "lv_folder/thumb_cache.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "scratch_folder.hpp"

namespace lv_folder {
namespace {

namespace fs = std::filesystem;
using ThumbCacheTest = test::ScratchFolder;

// No test creates this file; the key needs just the fields, not the picture.
const FolderEntry kEntry{"/p/a.png", "a.png", 512, 42, std::nullopt};

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::set<std::string> files_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

long modified_seconds(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0);
  return status.st_mtim.tv_sec;
}

TEST(ThumbCacheKey, HashesPathSizeTimeSideAndScheme) {
  // A fixed value, so a change in how the key is built shows here; such a change would make
  // thumbnails already on disk unreachable under their old names.
  EXPECT_EQ(ThumbCache::key(kEntry, 256), "5cccc6b68140cb46d4a14980b1050e58705e954f1d88a3dc6c94b070b8a23800");
  // Any change of what identifies the content or the side gives another name.
  std::set<std::string> keys = {ThumbCache::key(kEntry, 256), ThumbCache::key(kEntry, 128)};
  FolderEntry other_path = kEntry, other_size = kEntry, other_time = kEntry;
  other_path.path = "/p/b.png";
  other_size.size = 513;
  other_time.modified_ms = 43;
  for (const FolderEntry& e : {other_path, other_size, other_time}) keys.insert(ThumbCache::key(e, 256));
  // Two sides of kEntry and three altered entries; two equal keys would shrink the set.
  EXPECT_EQ(keys.size(), 5u);
}

TEST_F(ThumbCacheTest, PutThenGetAndJpegBeforePng) {
  const ThumbCache cache(dir_, 1 << 20);
  EXPECT_FALSE(cache.get(kEntry, 256));
  ASSERT_TRUE(cache.put(kEntry, 256, bytes_of("png bytes"), "image/png"));
  auto png = cache.get(kEntry, 256);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->bytes, bytes_of("png bytes"));
  EXPECT_EQ(png->mime, "image/png");
  // The earlier PNG isn't deleted: both files share the key, and get prefers the JPEG.
  ASSERT_TRUE(cache.put(kEntry, 256, bytes_of("jpeg bytes"), "image/jpeg"));
  auto jpeg = cache.get(kEntry, 256);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->bytes, bytes_of("jpeg bytes"));
  EXPECT_EQ(jpeg->mime, "image/jpeg");
  const std::string key = ThumbCache::key(kEntry, 256);
  EXPECT_EQ(files_in(dir_), (std::set<std::string>{key + ".jpg", key + ".png"}));  // no temporary left
  EXPECT_FALSE(cache.get(kEntry, 128));
}

TEST_F(ThumbCacheTest, RefusesOtherMediaTypesAndReportsWriteFailures) {
  const ThumbCache cache(dir_, 1 << 20);
  auto webp = cache.put(kEntry, 256, bytes_of("x"), "image/webp");
  ASSERT_FALSE(webp);
  EXPECT_EQ(webp.error().message, "unsupported thumbnail mime");
  EXPECT_EQ(webp.error().code, std::errc::invalid_argument);
  EXPECT_TRUE(files_in(dir_).empty());
  // A missing cache folder isn't created by put but reported.
  const ThumbCache gone(dir_ / "missing", 1 << 20);
  auto failed = gone.put(kEntry, 256, bytes_of("x"), "image/png");
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().is_not_found());
}

TEST_F(ThumbCacheTest, AHitRefreshesTheModificationTime) {
  const ThumbCache cache(dir_, 1 << 20);
  ASSERT_TRUE(cache.put(kEntry, 256, bytes_of("jpeg"), "image/jpeg"));
  const fs::path file = dir_ / (ThumbCache::key(kEntry, 256) + ".jpg");
  // Set far back, below the bound checked after the get, so that only a renewed time can pass.
  set_modified(file, 1'000'000'000);
  ASSERT_TRUE(cache.get(kEntry, 256));
  EXPECT_GT(modified_seconds(file), 1'600'000'000);
}

TEST_F(ThumbCacheTest, GetOrCreateProducesOnceAndHandsBackTheProducersError) {
  const ThumbCache cache(dir_, 1 << 20);
  int calls = 0;
  const auto produce = [&]() -> std::expected<Thumbnail, std::string> {
    ++calls;
    return Thumbnail{bytes_of("made"), "image/png"};
  };
  auto first = cache.get_or_create(kEntry, 256, produce);
  auto second = cache.get_or_create(kEntry, 256, produce);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->bytes, bytes_of("made"));
  EXPECT_EQ(second->mime, "image/png");
  EXPECT_EQ(calls, 1);

  const auto before = files_in(dir_);
  FolderEntry changed = kEntry;
  // A new modification time means a new key, so this misses and calls the producer, whose failure
  // must leave no file behind.
  changed.modified_ms = 99;
  auto failed = cache.get_or_create(changed, 256, []() -> std::expected<Thumbnail, std::string> {
    return std::unexpected("decode failed: broken");
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "decode failed: broken");
  EXPECT_EQ(files_in(dir_), before);
}

class Prune : public test::ScratchFolder {
 protected:
  void add(const std::string& name, std::size_t size, long modified) {
    set_modified(write(name, std::string(size, 'x')), modified);
  }
};

TEST_F(Prune, DeletesTheOldestUntilWithinTheLimit) {
  add("c.jpg", 300, 3000);
  add("a.jpg", 100, 1000);
  add("b2.png", 200, 2000);
  add("b1.png", 50, 2000);  // same time: the path decides
  const ThumbCache cache(dir_, 300);
  auto freed = cache.prune();
  ASSERT_TRUE(freed);
  // 650 bytes: a (100) and b1 (50) go, then 500 is still over, b2 (200) goes: 300 is within.
  EXPECT_EQ(*freed, 350u);
  EXPECT_EQ(files_in(dir_), (std::set<std::string>{"c.jpg"}));
}

TEST_F(Prune, AFolderExactlyAtTheLimitKeepsEverything) {
  add("a.jpg", 100, 1000);
  add("b.jpg", 200, 2000);
  // The limit is inclusive: 100 + 200 = 300 deletes nothing.
  auto freed = ThumbCache(dir_, 300).prune();
  ASSERT_TRUE(freed);
  EXPECT_EQ(*freed, 0u);
  EXPECT_EQ(files_in(dir_).size(), 2u);
}

TEST_F(Prune, LeavesFoldersLinksAndLiveTemporariesAndRemovesAbandonedOnes) {
  add("old.jpg", 10, 1000);
  // Temporaries go by age rather than by the limit: this one is new and stays even at a limit of
  // 0, the next is 7200 seconds old and goes.
  add(".tmp-fresh-1-0", 5000, ::time(nullptr));
  add(".tmp-crashed-1-1", 5000, ::time(nullptr) - 7200);
  fs::create_directory(dir_ / "sub");
  fs::create_symlink(dir_ / "old.jpg", dir_ / "link.jpg");
  auto freed = ThumbCache(dir_, 0).prune();
  ASSERT_TRUE(freed);
  EXPECT_EQ(*freed, 10u);  // temporaries are never counted as thumbnails
  // link.jpg is still listed although its target old.jpg is gone.
  EXPECT_EQ(files_in(dir_), (std::set<std::string>{".tmp-fresh-1-0", "sub", "link.jpg"}));
  EXPECT_FALSE(ThumbCache(dir_ / "missing", 0).prune());
}

}  // namespace
}  // namespace lv_folder
