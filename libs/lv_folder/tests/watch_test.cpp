/*
 * Tests folder watching in steps: merging changes over time, classifying inotify masks, matching
 * routes, and then a live watcher on real folders. A kernel record is classified, matched to the
 * routes, held until its route has been quiet for 300 ms, and sent to the sink with the path text
 * the caller gave. The early tests pass the time in by hand. The RealInotify tests collect what
 * the watcher's thread sends in a locked list and wait for a count or for a sentinel folder
 * instead of sleeping; where several paths may come due together, they sort before comparing.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "change_router.hpp"
#include "inotify_events.hpp"
#include "lv_folder/debouncer.hpp"
#include "lv_folder/watch_route.hpp"
#include "lv_folder/watcher.hpp"
#include "scratch_folder.hpp"

namespace lv_folder::watch {

// GoogleTest finds this through the namespace of its argument, so it stands outside the unnamed
// one; failures then print the path and kind instead of raw bytes.
inline void PrintTo(const Change& change, std::ostream* out) {
  *out << change.path << " " << kind_text(change.kind);
}

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using K = ChangeKind;

// A clock the test moves by hand.
struct TestClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<TestClock>;
  // There is no now(): code that asked this clock for the time itself would not compile, so each
  // time comes from the test.
  static constexpr bool is_steady = true;
};
const TestClock::time_point t0{};

TEST(Debouncer, MergesABurstByTheTable) {
  struct Case {
    K first, second, sent;
  };
  // A removal followed by a creation reads as modified, because the path was there before the
  // burst and is there after it. A creation followed by a modification stays created, as the
  // receiver hasn't heard of the path yet. In the other rows the later kind wins.
  const Case cases[] = {
      {K::modified, K::modified, K::modified}, {K::modified, K::removed, K::removed},
      {K::modified, K::created, K::created},   {K::removed, K::modified, K::modified},
      {K::removed, K::removed, K::removed},    {K::removed, K::created, K::modified},
      {K::created, K::modified, K::created},   {K::created, K::removed, K::removed},
      {K::created, K::created, K::created},
  };
  for (const Case& c : cases) {
    Debouncer<std::string, TestClock> pending;
    pending.add("/pics", c.first, t0);
    pending.add("/pics", c.second, t0 + 100ms);
    const auto due = pending.drain_due(t0 + 400ms);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].second, c.sent) << kind_text(c.first) << " then " << kind_text(c.second);
  }
}

TEST(Debouncer, EveryChangeRestartsTheQuietPeriod) {
  Debouncer<std::string, TestClock> pending;
  EXPECT_EQ(pending.earliest_deadline(), std::nullopt);
  pending.add("a", K::created, t0);
  pending.add("b", K::modified, t0 + 50ms);
  // Moves the deadline of a from 300 to 550 ms, so b, though added later, is due first at 50 + 300
  // = 350.
  pending.add("a", K::modified, t0 + 250ms);
  EXPECT_EQ(pending.earliest_deadline(), t0 + 350ms);
  EXPECT_TRUE(pending.drain_due(t0 + 349ms).empty());
  const auto b = pending.drain_due(t0 + 350ms);  // due exactly at its deadline
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].first, "b");
  EXPECT_TRUE(pending.drain_due(t0 + 549ms).empty());
  const auto a = pending.drain_due(t0 + 550ms);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0], (std::pair<std::string, K>{"a", K::created}));
  EXPECT_TRUE(pending.drain_due(t0 + 10s).empty());
  EXPECT_EQ(pending.earliest_deadline(), std::nullopt);
}

TEST(WatchClassify, KernelRecordsGiveTheirKinds) {
  struct Case {
    std::uint32_t mask;
    Seen seen;
  };
  // For a folder, a move in or out is the same as a creation or removal. IN_ATTRIB keeps a kind of
  // its own, since both chmod and touch raise it and the mask can't tell them apart.
  const Case cases[] = {
      {IN_CREATE, Seen::created},
      {IN_CREATE | IN_ISDIR, Seen::created},
      {IN_MOVED_TO, Seen::created},
      {IN_DELETE, Seen::removed},
      {IN_MOVED_FROM, Seen::removed},
      {IN_DELETE_SELF, Seen::removed},
      {IN_MOVE_SELF, Seen::removed},
      {IN_MODIFY, Seen::modified},
      {IN_CLOSE_WRITE, Seen::modified},
      {IN_ATTRIB, Seen::attributes},
      {IN_Q_OVERFLOW, Seen::overflow},
      {IN_ACCESS, Seen::nothing},
      {IN_OPEN, Seen::nothing},
      {IN_CLOSE_NOWRITE, Seen::nothing},
      {IN_IGNORED, Seen::nothing},
  };
  for (const Case& c : cases) EXPECT_EQ(classify(c.mask), c.seen) << std::hex << c.mask;
}

TEST(WatchRoute, FolderRoutesMatchListableFilesDirectlyInside) {
  const Route folder{"pics", "/p/pics", true};
  const Route file{"one.png", "/p/pics/one.png", false};
  struct Case {
    const char* changed;
    bool folder, file;
  };
  // The folder route takes its own path and visible pictures one level down; the file route takes
  // its exact path and nothing else. A name with a byte that isn't UTF-8 doesn't match the folder,
  // whatever its extension.
  const Case cases[] = {
      {"/p/pics", true, false},
      {"/p/pics/one.png", true, true},
      {"/p/pics/TWO.JPG", true, false},
      {"/p/pics/.hidden.png", false, false},
      {"/p/pics/notes.txt", false, false},
      {"/p/pics/sub/deep.png", false, false},
      {"/p/pics/sub", false, false},
      {"/p/other/one.png", false, false},
      {"/p/pics/\xff.png", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(folder.matches(c.changed), c.folder) << c.changed;
    EXPECT_EQ(file.matches(c.changed), c.file) << c.changed;
  }
  const Route plain_file{"notes.txt", "/p/notes.txt", false};
  EXPECT_TRUE(plain_file.matches("/p/notes.txt"));  // a file route is watched whatever its type
}

TEST(WatchRoute, ChangeIsWrittenWithItsKindAsText) {
  // Compared as text, so the order of the keys counts: the default object type of nlohmann::json
  // sorts them and would write kind first.
  EXPECT_EQ(to_json(Change{"~/a b", K::removed}).dump(), R"({"path":"~/a b","kind":"removed"})");
  EXPECT_EQ(to_json(Change{"x", K::created}).dump(), R"({"path":"x","kind":"created"})");
  EXPECT_EQ(to_json(Change{"x", K::modified}).dump(), R"({"path":"x","kind":"modified"})");
}

class WatchFolder : public test::ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    // The temporary folder may itself lie behind a link. Expected paths are built from the
    // resolved form, as that is what watch::canonical returns.
    root_ = fs::canonical(dir_);
  }
  fs::path root_;
};

TEST_F(WatchFolder, CanonicalResolvesMissingFilesThroughTheirFolder) {
  fs::create_directory(root_ / "pics");
  fs::create_directory_symlink(root_ / "pics", root_ / "link");
  EXPECT_EQ(watch::canonical(root_ / "link" / ".." / "pics"), root_ / "pics");
  // The last part may be missing: its folder is resolved and the name put back on. With the folder
  // missing too there is no result.
  EXPECT_EQ(watch::canonical(root_ / "link" / "later.png"), root_ / "pics" / "later.png");
  EXPECT_EQ(watch::canonical(root_ / "link" / "later" / ""), root_ / "pics" / "later");
  EXPECT_EQ(watch::canonical(root_ / "missing" / "later.png"), std::nullopt);
  EXPECT_EQ(watch::canonical(root_ / "pics" / ".."), root_);
  // As a C string this would end at the NUL and resolve to pics, so the NUL has to be noticed
  // before any system call.
  EXPECT_EQ(watch::canonical((root_ / "pics").string() + std::string("\0/x.png", 7)), std::nullopt);

  const auto route = route_for((root_ / "link").string());
  ASSERT_TRUE(route);
  // The key keeps the caller's text, link and all, while the folder to watch is the resolved one.
  EXPECT_EQ(route->key, (root_ / "link").string());
  EXPECT_TRUE(route->is_dir);
  EXPECT_EQ(watched_folder(*route), root_ / "pics");
  // A path that doesn't exist yet counts as a file, and its parent is watched for it.
  const auto later = route_for((root_ / "pics" / "later.png").string());
  ASSERT_TRUE(later);
  EXPECT_FALSE(later->is_dir);
  EXPECT_EQ(watched_folder(*later), root_ / "pics");
  EXPECT_EQ(route_for("\xff\xfe"), std::nullopt);
}

TEST_F(WatchFolder, LostRecordsMakeEveryRouteLookAgain) {
  fs::create_directory(root_ / "pics");
  write("pics/kept.png", "x");
  const auto steady = ChangeRouter::Clock::now();
  std::vector<Route> routes{*route_for((root_ / "pics").string()), *route_for((root_ / "pics/kept.png").string()),
                            *route_for((root_ / "pics/gone.png").string())};
  ChangeRouter router(std::move(routes));
  // An overflow record belongs to no watch and names no path, so each route is checked on disk:
  // pics and kept.png exist and read as modified, gone.png reads as removed. They still wait out
  // the 300 ms.
  router.handle(nullptr, IN_Q_OVERFLOW, "", steady);
  EXPECT_TRUE(router.take_due(steady + 299ms).empty());
  auto due = router.take_due(steady + 300ms);
  std::sort(due.begin(), due.end(), [](const Change& a, const Change& b) { return a.path < b.path; });
  EXPECT_EQ(due, (std::vector<Change>{{(root_ / "pics").string(), K::modified},
                                      {(root_ / "pics/gone.png").string(), K::removed},
                                      {(root_ / "pics/kept.png").string(), K::modified}}));
}

TEST_F(WatchFolder, RecordsOfAWatchNoLongerInUseAreDropped) {
  fs::create_directory(root_ / "pics");
  const auto steady = ChangeRouter::Clock::now();
  ChangeRouter router({*route_for((root_ / "pics").string())});
  // The null watch isn't one the router holds, and unlike an overflow this record needs one, so
  // nothing is scheduled.
  router.handle(nullptr, IN_CREATE, "a.png", steady);
  EXPECT_EQ(router.earliest_deadline(), std::nullopt);
}

// The changes a watcher sends, as they come.
class Received {
 public:
  // The function keeps a pointer to this object and runs on the watcher's thread. The object must
  // outlive the watcher, which the tests get by declaring it first.
  Sink sink() {
    return [this](const Change& change) {
      std::lock_guard lock(mutex_);
      changes_.push_back(change);
      arrived_.notify_all();
    };
  }
  // Waits (generously) until `count` changes have come and returns all of them.
  std::vector<Change> wait_for(std::size_t count) {
    // Gives up after ten seconds and returns what there is, so callers check the size before they
    // index.
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, 10s, [&] { return changes_.size() >= count; });
    return changes_;
  }
  // Waits (generously) until `last` has come `times` times in all.
  void wait_until(const Change& last, long times) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, 10s, [&] { return std::count(changes_.begin(), changes_.end(), last) >= times; });
  }
  std::vector<Change> now() {
    std::lock_guard lock(mutex_);
    return changes_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  // Guarded by mutex_. Nothing is taken out, so a count waited for is the total since the start.
  std::vector<Change> changes_;
};

class RealInotify : public WatchFolder {
 protected:
  void SetUp() override {
    WatchFolder::SetUp();
    fs::create_directory(root_ / "pics");
    fs::create_directory(root_ / "sentinel");
    pics_ = (root_ / "pics").string();
    sentinel_ = (root_ / "sentinel").string();
  }

  // The tests change files as soon as this returns, so they depend on start having its kernel
  // watches in place by then.
  Watcher watch(std::vector<std::string> paths, Received& into) {
    auto watcher = Watcher::start(paths, into.sink());
    EXPECT_TRUE(watcher) << watcher.error().message;
    return std::move(*watcher);
  }

  // Everything sent for what was done before, sorted by path, the sentinel's changes left out. A
  // change in the sentinel folder becomes due no sooner than those before it, but may be sent just
  // before them in the same round; a second one is read only once that round is over.
  std::vector<Change> settled(Received& got) {
    // sentinel_ must be among the watched paths, or both waits run out. This fits one call per
    // Received: the totals 1 and 2 count from the start, and the poke files must not exist yet if
    // they are to read as created.
    const Change poked{sentinel_, K::created};
    write("sentinel/poke1.png", "x");
    got.wait_until(poked, 1);
    write("sentinel/poke2.png", "x");
    got.wait_until(poked, 2);
    std::vector<Change> changes = got.now();
    std::erase(changes, poked);
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.path < b.path; });
    return changes;
  }

  std::string pics_;
  std::string sentinel_;
};

TEST_F(RealInotify, AFileCreatedAndDeletedInABurstGivesOneRemoved) {
  Received got;
  Watcher watcher = watch({pics_, sentinel_}, got);
  write("pics/new.png", "png");
  // Both records fall into one quiet period, and created then removed merges to removed, although
  // the receiver was not told of the file.
  fs::remove(root_ / "pics" / "new.png");
  EXPECT_EQ(settled(got), (std::vector<Change>{{pics_, K::removed}}));
}

TEST_F(RealInotify, AFileRouteSaysWhatTheFileIsWhenTheBurstEnds) {
  write("pics/shown.png", "old");
  const std::string shown = (root_ / "pics" / "shown.png").string();
  const std::string later = (root_ / "pics" / "later.png").string();
  Received got;
  Watcher watcher = watch({shown, later}, got);
  fs::remove(shown);
  write("pics/shown.png", "new");
  auto changes = got.wait_for(1);
  EXPECT_EQ(changes, (std::vector<Change>{{shown, K::modified}}));

  write("pics/later.png", "new");  // a file that came after the watcher still reads as modified
  changes = got.wait_for(2);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1], (Change{later, K::modified}));

  fs::remove(shown);
  changes = got.wait_for(3);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[2], (Change{shown, K::removed}));
}

TEST_F(RealInotify, OnlyChangesOfTimesOrSizesCountAmongAttributes) {
  write("pics/a.png", "a");
  write("pics/b.png", "b");
  set_modified(root_ / "pics" / "b.png", 1'000'000);
  Received got;
  Watcher watcher = watch({(root_ / "pics" / "a.png").string(), (root_ / "pics" / "b.png").string(), sentinel_},
                          got);
  // Raises IN_ATTRIB just as the new time below does, but leaves size and modification time as
  // they were, so nothing is sent for a.png.
  ASSERT_EQ(::chmod((root_ / "pics" / "a.png").c_str(), 0600), 0);
  set_modified(root_ / "pics" / "b.png", 2'000'000);  // as `touch` does
  EXPECT_EQ(settled(got), (std::vector<Change>{{(root_ / "pics" / "b.png").string(), K::modified}}));
}

TEST_F(RealInotify, HiddenUnlistedAndDeeperFilesAreNotTheFoldersConcern) {
  fs::create_directory(root_ / "pics" / "sub");
  Received got;
  // Neither the third path nor its folder exists; that must not stop the watcher from starting.
  Watcher watcher = watch({pics_, sentinel_, (root_ / "nowhere" / "x").string()}, got);
  write("pics/.hidden.png", "x");
  write("pics/notes.txt", "x");
  write("pics/sub/deep.png", "x");
  EXPECT_EQ(settled(got), (std::vector<Change>{}));
}

TEST_F(RealInotify, TwoRoutesOfOneChangeEachGetAnEvent) {
  const std::string file = (root_ / "pics" / "both.png").string();
  // The same folder under another text makes a route of its own, and its changes carry that text.
  const std::string relative = fs::relative(root_ / "pics", fs::current_path()).string();
  Received got;
  Watcher watcher = watch({pics_, file, relative}, got);
  write("pics/both.png", "x");
  auto changes = got.wait_for(3);
  std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.path < b.path; });
  std::vector<Change> expected{{pics_, K::created}, {file, K::modified}, {relative, K::created}};
  // Where the relative path sorts depends on the working directory, so both lists go through the
  // same sort.
  std::sort(expected.begin(), expected.end(), [](const Change& a, const Change& b) { return a.path < b.path; });
  EXPECT_EQ(changes, expected);
}

TEST_F(RealInotify, ADroppedWatcherSendsNothingMore) {
  Received old_changes;
  std::optional<Watcher> old = watch({pics_}, old_changes);
  write("pics/pending.png", "x");
  old.reset();
  // Read after the drop: a change sent before it is allowed, as on a slow machine, but one sent
  // later would raise the count.
  const std::size_t sent_before_drop = old_changes.now().size();

  Received got;
  Watcher replacement = watch({pics_}, got);
  write("pics/after.png", "x");
  EXPECT_EQ(got.wait_for(1), (std::vector<Change>{{pics_, K::created}}));
  EXPECT_EQ(old_changes.now().size(), sent_before_drop);
}

TEST_F(RealInotify, TheWatchedFolderGoingAwayIsRemoved) {
  Received got;
  Watcher watcher = watch({pics_}, got);
  fs::remove(root_ / "pics");
  EXPECT_EQ(got.wait_for(1), (std::vector<Change>{{pics_, K::removed}}));
}

// What the process holds: kernel watches over all its inotify descriptors, and watcher threads.
std::size_t kernel_watches() {
  std::size_t count = 0;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    // A descriptor that has closed meanwhile gives an empty path and is passed over.
    if (fs::read_symlink(fd.path(), ec) != "anon_inode:inotify") continue;
    std::ifstream info(fs::path("/proc/self/fdinfo") / fd.path().filename());
    for (std::string line; std::getline(info, line);) count += line.starts_with("inotify wd:");
  }
  return count;
}

std::size_t watcher_threads() {
  std::size_t count = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    // Exactly 15 characters, the most Linux keeps of a thread name, so the comparison isn't upset
    // by a cut.
    count += name == "lv-folder-watch";
  }
  return count;
}

TEST_F(RealInotify, AFolderMadeAgainIsWatchedAgain) {
  struct Case {
    const char* how;
    fs::path folder;  // under the root
    void (*go)(const fs::path& root);
    void (*back)(const fs::path& root);
  };
  const Case cases[] = {
      {"deleted", "pics", [](const fs::path& root) { fs::remove_all(root / "pics"); },
       [](const fs::path& root) { fs::create_directory(root / "pics"); }},
      {"moved away", "pics", [](const fs::path& root) { fs::rename(root / "pics", root / "old"); },
       [](const fs::path& root) { fs::create_directory(root / "pics"); }},
      // Made whole elsewhere and moved in, as a sync tool does: no record names the folder itself.
      {"deleted with its parent", "deep/er/pics", [](const fs::path& root) { fs::remove_all(root / "deep"); },
       [](const fs::path& root) {
         fs::create_directories(root / "staging" / "er" / "pics");
         fs::rename(root / "staging", root / "deep");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Clears what an earlier case left, including the poke files that settled has to create anew.
    for (const char* made : {"pics", "old", "sentinel"}) fs::remove_all(root_ / made);
    fs::create_directory(root_ / "sentinel");
    fs::create_directories(root_ / c.folder);
    const std::string key = (root_ / c.folder).string();
    Received got;
    {
      Watcher watcher = watch({key, sentinel_}, got);
      EXPECT_EQ(kernel_watches(), 2u);
      c.go(root_);
      EXPECT_EQ(got.wait_for(1), (std::vector<Change>{{key, K::removed}}));
      EXPECT_EQ(watcher_threads(), 1u);  // named by itself once running: surely so when it has sent
      c.back(root_);
      auto changes = got.wait_for(2);
      ASSERT_EQ(changes.size(), 2u);
      // The folder's return is itself sent as created, before any file is written into it.
      EXPECT_EQ(changes[1], (Change{key, K::created}));
      write((c.folder / "new.png").string(), "x");
      changes = got.wait_for(3);
      ASSERT_EQ(changes.size(), 3u);
      EXPECT_EQ(changes[2], (Change{key, K::created}));
      EXPECT_EQ(kernel_watches(), 2u);  // the lookouts of the way back are given back
      EXPECT_EQ(watcher_threads(), 1u);

      // Gone for good: one removal, then nothing from what is made around it or in its old self.
      c.go(root_);
      changes = got.wait_for(4);
      ASSERT_EQ(changes.size(), 4u);
      EXPECT_EQ(changes[3], (Change{key, K::removed}));
      write("beside.png", "x");
      if (fs::exists(root_ / "old")) write("old/moved.png", "x");
      // Still the four changes from before, so neither beside.png nor old/moved.png was sent.
      EXPECT_EQ(settled(got).size(), 4u);
      EXPECT_EQ(kernel_watches(), 2u);  // the sentinel and the lookout
    }
    // Destroying the watcher must give back its watches and end its thread by the time the block
    // is left.
    EXPECT_EQ(kernel_watches(), 0u);
    EXPECT_EQ(watcher_threads(), 0u);
  }
}

TEST_F(RealInotify, AFileWhoseFolderIsMadeAgainIsWatchedAgain) {
  write("pics/shown.png", "old");
  const std::string shown = (root_ / "pics" / "shown.png").string();
  Received got;
  Watcher watcher = watch({shown}, got);
  fs::remove_all(root_ / "pics");
  EXPECT_EQ(got.wait_for(1), (std::vector<Change>{{shown, K::removed}}));
  // Made elsewhere with the file already in it, then moved in: no record names the file.
  fs::create_directory(root_ / "staging");
  write("staging/shown.png", "new");
  fs::rename(root_ / "staging", root_ / "pics");
  auto changes = got.wait_for(2);
  ASSERT_EQ(changes.size(), 2u);
  // The file is found by looking once its folder is back, and a file route reports presence as
  // modified.
  EXPECT_EQ(changes[1], (Change{shown, K::modified}));
  // Shows that the new folder is watched, not just that its return was noticed.
  write("pics/shown.png", "newer");
  changes = got.wait_for(3);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[2], (Change{shown, K::modified}));
}

}  // namespace
}  // namespace lv_folder::watch
