/*
 * Runs the listing functions on real files, links and pipes in a fresh temporary folder and
 * compares the names they return, in order. scan lists a folder by its path, siblings finds the
 * folder from one of its files and reports that file's index, and entries_for_paths takes explicit
 * paths instead of reading a folder. Having nothing to list gives an empty result, while a folder
 * or file that doesn't exist gives a not-found error, except in a path list, where it is skipped.
 */
#include "lv_folder/listing.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "scratch_folder.hpp"

namespace lv_folder {
namespace {

namespace fs = std::filesystem;
using Listing = test::ScratchFolder;

std::vector<std::string> names(const std::vector<FolderEntry>& entries) {
  std::vector<std::string> out;
  for (const FolderEntry& e : entries) out.push_back(e.name);
  return out;
}

TEST(IsSupported, GoesByTheExtensionAloneInAsciiCase) {
  // A dot at the start of the name doesn't begin an extension, so .png has none, while .x.png
  // counts: leaving out hidden files is the folder scan's part.
  const std::pair<const char*, bool> cases[] = {
      {"a.jpg", true},      {"a.JPEG", true},  {"Holiday.JPG", true}, {"a.png", true},   {"a.gif", true},
      {"a.bmp", true},      {"a.tif", true},   {"a.TIFF", true},      {"a.webp", true},  {"a.svg", true},
      {"a.SvgZ", true},     {"a.ora", true},   {"a.pdf", true},       {"dir/.x.png", true},
      {".png", false},      {"notes.txt", false}, {"x.lorvane", false}, {"README", false},
      {"a.png.bak", false}, {"a.", false},      {"a.p\xFFg", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(is_supported(path), expected) << path;
}

TEST_F(Listing, ListsVisibleSupportedRegularFilesOnly) {
  write("Holiday.JPG", "12345");
  write("img10.png", "1");
  write("img2.png", "1");
  write(".photo.png", "1");
  write("notes.txt", "1");
  write("README", "1");
  fs::create_directory(dir_ / "folder.png");
  // Links are followed to decide what is listed: this one leads to a regular file and counts,
  // those to a folder, a pipe, nothing or each other don't.
  fs::create_symlink(dir_ / "img2.png", dir_ / "link.png");
  fs::create_symlink(dir_ / "gone.png", dir_ / "broken.png");
  fs::create_symlink(dir_ / "folder.png", dir_ / "to-folder.png");
  fs::create_symlink(dir_ / "loop-b.png", dir_ / "loop-a.png");
  fs::create_symlink(dir_ / "loop-a.png", dir_ / "loop-b.png");
  ASSERT_EQ(::mkfifo((dir_ / "pipe.png").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir_ / "pipe-target").c_str(), 0600), 0);
  fs::create_symlink(dir_ / "pipe-target", dir_ / "to-pipe.jpg");

  // A pipe or a link loop must never stop the listing; it runs on its own thread so that a fault
  // fails the test instead of hanging it.
  auto scanning = std::async(std::launch::async, [&] { return scan(dir_, SortKey::name); });
  ASSERT_EQ(scanning.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto entries = scanning.get();
  ASSERT_TRUE(entries);
  // Digit runs compare as numbers, which puts img2 before img10.
  EXPECT_EQ(names(*entries), (std::vector<std::string>{"Holiday.JPG", "img2.png", "img10.png", "link.png"}));
  const FolderEntry& link = entries->back();
  EXPECT_EQ(link.path, (dir_ / "link.png").string());
  // The size is that of the file the link leads to, although the path stays the link's own.
  EXPECT_EQ(link.size, 1u);
  EXPECT_EQ((*entries)[0].size, 5u);
  for (const FolderEntry& e : *entries) EXPECT_FALSE(e.dimensions) << e.name;
}

TEST_F(Listing, EntriesWhoseStatusCannotBeReadArePassedOverWhereverTheyCome) {
  // Interleaved, so that in any order the folder gives some unreadable entries come before pictures:
  // a link to nothing (as a file removed between reading the folder and its status), a link through a
  // file, and a link to itself. Permission bits would not stop root, these do.
  std::vector<std::string> pictures;
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    fs::create_symlink(dir_ / ("gone" + n + ".png"), dir_ / ("broken" + n + ".png"));
    // The target leads through a regular file, so resolving it fails with ENOTDIR, while the link
    // to nothing fails with ENOENT and the one to itself with ELOOP.
    fs::create_symlink(dir_ / ("pic" + n + ".png") / "x.png", dir_ / ("through" + n + ".png"));
    fs::create_symlink(dir_ / ("self" + n + ".png"), dir_ / ("self" + n + ".png"));
    write("pic" + n + ".png", "1");
    // Pushed as 0 to 11, which is the natural order too: pic2 before pic10.
    pictures.push_back("pic" + n + ".png");
  }
  auto entries = scan(dir_, SortKey::name);
  ASSERT_TRUE(entries);
  EXPECT_EQ(names(*entries), pictures);
}

TEST_F(Listing, AFolderOfNothingListableIsEmptyAndAMissingOneFails) {
  write(".hidden.png", "1");
  write("notes.txt", "1");
  fs::create_directory(dir_ / "sub");
  auto entries = scan(dir_, SortKey::name);
  ASSERT_TRUE(entries);
  EXPECT_TRUE(entries->empty());
  auto missing = scan(dir_ / "missing", SortKey::name);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_not_found());
}

TEST_F(Listing, ModificationTimesInMillisecondsAndTheOrdersThatUseThem) {
  set_modified(write("old.png", "1"), -86400);  // before 1970: 0
  // This time and the next both cut down to 987 ms, so a.png and b.png tie and the name decides.
  // Compared in nanoseconds, b.png would be the newer and come first.
  set_modified(write("b.png", "333"), 1'700'000'000, 987'654'321);
  set_modified(write("a.png", "22"), 1'700'000'000, 987'000'000);
  set_modified(write("c.png", "22"), 1'600'000'000);
  auto by_time = scan(dir_, SortKey::modified);
  ASSERT_TRUE(by_time);
  EXPECT_EQ(names(*by_time), (std::vector<std::string>{"a.png", "b.png", "c.png", "old.png"}));
  EXPECT_EQ((*by_time)[0].modified_ms, 1'700'000'000'987);
  EXPECT_EQ((*by_time)[3].modified_ms, 0);
  // Larger files come first; a.png and c.png tie at 2 bytes and go by name.
  auto by_size = scan(dir_, SortKey::size);
  ASSERT_TRUE(by_size);
  EXPECT_EQ(names(*by_size), (std::vector<std::string>{"b.png", "a.png", "c.png", "old.png"}));
}

TEST_F(Listing, DimensionsSortSizedPicturesByAreaThenTheRestByName) {
  // 100 * 50 and 50 * 100 are the same area, 5000, so these two go by name. Smaller areas come
  // first here, unlike the order by file size.
  write("wide.svg", R"(<svg width="100" height="50"/>)");
  write("tall.svg", R"(<svg width="50" height="100"/>)");
  write("small.svg", R"(<svg width="10" height="10"/>)");
  write("b.pdf", "%PDF-1.4\n");
  write("a.png", "not a picture");
  auto entries = scan(dir_, SortKey::dimensions);
  ASSERT_TRUE(entries);
  EXPECT_EQ(names(*entries), (std::vector<std::string>{"small.svg", "tall.svg", "wide.svg", "a.png", "b.pdf"}));
  EXPECT_EQ((*entries)[1].dimensions, (PixelSize{50, 100}));
  EXPECT_FALSE((*entries)[3].dimensions);
}

TEST_F(Listing, SiblingsSelectTheFileThroughItsCanonicalPath) {
  write("a.png", "1");
  write("b.png", "1");
  write(".hidden.png", "1");
  write("notes.txt", "1");
  fs::create_directory(dir_ / "sub");
  auto found = siblings(dir_ / "sub" / ".." / "b.png", SortKey::name);
  ASSERT_TRUE(found);
  EXPECT_EQ(names(found->entries), (std::vector<std::string>{"a.png", "b.png"}));
  EXPECT_EQ(found->selected, 1u);
  // Both files exist, so their folder is still listed; they just have no index in it.
  for (const char* unlisted : {".hidden.png", "notes.txt"}) {
    auto none = siblings(dir_ / unlisted, SortKey::name);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->entries.size(), 2u);
    EXPECT_EQ(none->selected, std::nullopt) << unlisted;
  }
  EXPECT_TRUE(siblings(dir_ / "missing.png", SortKey::name).error().is_not_found());
}

TEST_F(Listing, PathListsKeepTheGivenOrderAndTakeEachTextOnce) {
  const std::string a = write("a.png", "1").string();
  const std::string hidden = write(".photo.png", "22").string();
  const std::string text = write("notes.txt", "1").string();
  // The same file as a under another text. Repeats are recognised by text alone, so this one stays
  // while the second a is dropped.
  const std::string a_again = (dir_ / "." / "a.png").string();
  ASSERT_EQ(::mkfifo((dir_ / "pipe.png").c_str(), 0600), 0);
  // A hidden file named outright is kept, unlike in a scan. The last path has a NUL inside, so its
  // length is given; as a C string it would end after the a.
  const std::vector<std::string> paths = {hidden, a, text, (dir_ / "missing.png").string(), a, a_again,
                                          (dir_ / "pipe.png").string(), dir_.string() + "/", std::string("a\0.png", 6)};
  const auto entries = entries_for_paths(paths, std::nullopt);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].path, hidden);
  EXPECT_EQ(entries[1].path, a);
  EXPECT_EQ(entries[2].path, a_again);
  EXPECT_EQ(entries[2].name, "a.png");
  const auto sorted = entries_for_paths(paths, SortKey::size);
  EXPECT_EQ(sorted[0].path, hidden);
  EXPECT_EQ(sorted[1].path, a);
  EXPECT_EQ(sorted[2].path, a_again);  // equal size and name: the given order stays
}

}  // namespace
}  // namespace lv_folder
