/*
 * Exercises how RecoveryStore decides whether a session still has an owner, and how listing and
 * purging treat sessions. The tests save manifests with a chosen pid and update time into a
 * scratch folder and then query the store. A lock held by a live process keeps a session from
 * being an orphan; without a lock file the pid in the manifest decides, by way of a probe that one
 * test replaces. The two probe globals are shared state outside the fixture, so they are set again
 * before each use.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "lv_db/recovery_store.hpp"
#include "scratch_dir.hpp"

namespace lv_db::recovery {
namespace {

using testing::ScratchDir;

constexpr std::uint64_t day_ms = 86'400'000;
constexpr std::uint64_t thirty_days = 30 * day_ms;

class OwnershipTest : public ::testing::Test {
 protected:
  // Takes no lock, so the session has a manifest but no lock file. The ASSERT leaves only this
  // helper: after a failed save the calling test still runs on.
  void save(const std::string& id, std::uint32_t pid, std::uint64_t updated) {
    Manifest m;
    m.session_id = id;
    m.pid = pid;
    m.window = "w";
    m.updated_ms = updated;
    ASSERT_TRUE(store.save_manifest(m));
  }
  std::vector<std::string> listed() {
    std::vector<std::string> ids;
    for (const auto& m : store.list_sessions()) ids.push_back(m.session_id);
    return ids;
  }
  Manifest manifest(const std::string& id) { return store.load_manifest(id).value(); }

  // Must stay above the store, whose initializer uses it; members are built in declaration order
  // and destroyed in reverse.
  ScratchDir dir;
  RecoveryStore store{dir / "recovery"};
  const std::uint32_t me = static_cast<std::uint32_t>(::getpid());
};

TEST_F(OwnershipTest, ASecondHandleOfThisProcessIsRefused) {
  auto first = store.acquire_owner_lock("s");
  ASSERT_TRUE(first) << first.error().text();
  // The lock belongs to the handle, not to the process: the same process is refused too, with the
  // same message.
  auto second = store.acquire_owner_lock("s");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text(), "invalid data: session s is owned by another process");
  { OwnerLock released = std::move(*first); }
  // The block above moved the lock into a local that has gone out of scope, which frees the
  // session although `first` still exists.
  EXPECT_TRUE(store.acquire_owner_lock("s"));
}

TEST_F(OwnershipTest, APipeOrALinkInPlaceOfTheLockFileIsRefusedAtOnce) {
  ASSERT_TRUE(store.ensure_session_dir("piped"));
  // Opening a pipe for one direction normally waits for the other end, so a plain open of this
  // lock file could block forever.
  ASSERT_EQ(::mkfifo((store.root() / "piped" / "owner.lock").c_str(), 0600), 0);
  ::alarm(10);  // a call that waits for a reader ends the run here instead of hanging it
  auto piped = store.acquire_owner_lock("piped");
  ::alarm(0);
  ASSERT_FALSE(piped);
  EXPECT_EQ(piped.error().kind(), DbError::Kind::io);
  ASSERT_TRUE(store.ensure_session_dir("linked"));
  testing::write_text(dir / "user.txt", "keep");
  std::filesystem::create_symlink(dir / "user.txt", store.root() / "linked" / "owner.lock");
  EXPECT_FALSE(store.acquire_owner_lock("linked"));
  // The refused call neither truncated nor wrote to the link's target.
  EXPECT_EQ(testing::read_text(dir / "user.txt"), "keep");
}

TEST_F(OwnershipTest, ALiveOwnerKeepsItsSessionAndAKilledOneOrphansIt) {
  // Pid 1 is running, so the pid alone would never make this session an orphan. The change seen
  // after the kill has to come from the lock.
  save("child", 1, 1);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  // The child must not return into the test body. It holds the lock in pause() until it is killed,
  // and _exit would skip the fixture's destructors, which belong to the parent.
  if (child == 0) {
    auto lock = store.acquire_owner_lock("child");
    char done = lock ? 'y' : 'n';
    (void)::write(ready[1], &done, 1);
    ::pause();
    ::_exit(0);
  }
  char done = 0;
  // Blocks until the child has tried for the lock; without this wait the parent could query the
  // store too early.
  ASSERT_EQ(::read(ready[0], &done, 1), 1);
  ASSERT_EQ(done, 'y');
  EXPECT_FALSE(store.is_orphaned(manifest("child")));
  EXPECT_TRUE(store.list_orphaned().empty());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // SIGKILL lets no destructor run, so the release cannot depend on OwnerLock's own cleanup. The
  // waitpid before this makes sure the child is gone.
  EXPECT_TRUE(store.is_orphaned(manifest("child")));
  ASSERT_EQ(store.list_orphaned().size(), 1u);
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST_F(OwnershipTest, WithoutALockFileThePidDecides) {
  // 2147483648 is 2^31 and turns into -2147483648 as a signed 32-bit pid; 2147483647 is the
  // largest positive one.
  const std::pair<std::uint32_t, bool> cases[] = {
      {static_cast<std::uint32_t>(::getppid()), false},  // running
      {1, false},                                        // running, another user's: EPERM
      {0, true},
      {2'147'483'648u, true},                            // negative as a process id
      {2'147'483'647u, true},                            // beyond any pid the system hands out
  };
  for (const auto& [pid, orphaned] : cases) {
    Manifest m;
    m.session_id = "nolock";
    m.pid = pid;
    EXPECT_EQ(store.is_orphaned(m), orphaned) << pid;
  }
  Manifest bad;
  bad.session_id = "../x";
  // The pid here is the default 0, which makes a session with a valid id an orphan. An invalid id
  // is never reported as one.
  EXPECT_FALSE(store.is_orphaned(bad));
}

// What the probe answered and for which process, for the test below.
int probe_answer = 0;
std::int32_t probed_pid = 0;
int recorded_probe(std::int32_t pid) {
  probed_pid = pid;
  return probe_answer;
}

TEST_F(OwnershipTest, WithoutALockFileTheProbesAnswerDecides) {
  const RecoveryStore probed{dir / "recovery", recorded_probe};
  const std::pair<int, bool> cases[] = {
      {0, false},      // there
      {EPERM, false},  // there, under another user
      {ESRCH, true},   // gone
      {EINVAL, true},
  };
  Manifest m;
  m.session_id = "nolock";
  m.pid = 4242;
  for (const auto& [answer, orphaned] : cases) {
    probe_answer = answer;
    // Cleared each round, so that finding 4242 proves the probe ran for this answer and not just
    // for an earlier one.
    probed_pid = 0;
    EXPECT_EQ(probed.is_orphaned(m), orphaned) << answer;
    EXPECT_EQ(probed_pid, 4242);
  }
  // The probe would now answer "there", so the orphan result must come from the pid check alone,
  // and probed_pid staying 0 shows that the probe was not called.
  probe_answer = 0;
  probed_pid = 0;
  m.pid = 0;
  EXPECT_TRUE(probed.is_orphaned(m));
  EXPECT_EQ(probed_pid, 0) << "a pid of 0 would probe the whole process group";
}

TEST_F(OwnershipTest, OwnSessionsAreNeverOrphansAndAreListedWhateverTheirLock) {
  save("mine", me, 5);
  save("theirs", 0, 5);
  EXPECT_EQ(store.own_session_ids(), std::vector<std::string>{"mine"});
  ASSERT_EQ(store.list_orphaned().size(), 1u);
  EXPECT_EQ(store.list_orphaned()[0].session_id, "theirs");
}

TEST_F(OwnershipTest, ListingOrdersByUpdateThenIdAndSkipsWhatIsNoSession) {
  // Before anything is saved, each query gives an empty list rather than an error.
  EXPECT_TRUE(listed().empty());
  EXPECT_TRUE(store.list_orphaned().empty());
  EXPECT_TRUE(store.own_session_ids().empty());
  EXPECT_TRUE(store.purge_older_than(0, 1'000'000).empty());
  save("b", 1, 5);
  save("c", 1, 9);
  save("a", 1, 9);
  std::filesystem::create_directories(dir / "elsewhere");
  // The target is a real folder, so a check that follows links would take this entry for a
  // session.
  std::filesystem::create_symlink(dir / "elsewhere", store.root() / "link");
  testing::write_text(store.root() / "plain", "x");
  std::filesystem::create_directories(store.root() / "empty");
  // Newest first: a and c share 9 and fall back to id order, then b with 5.
  EXPECT_EQ(listed(), (std::vector<std::string>{"a", "c", "b"}));
  auto ids = store.session_ids();
  std::sort(ids.begin(), ids.end());
  // session_ids also reports a folder without a manifest, which list_sessions leaves out.
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "empty"}));
}

TEST_F(OwnershipTest, PurgeBoundaries) {
  const std::uint64_t now = 100 * day_ms;
  // Only an age above the limit is purged: exactly 30 days stays, one millisecond more goes.
  save("exactly", 1, now - thirty_days);
  save("one-ms-more", 1, now - thirty_days - 1);
  save("days-29", 1, now - 29 * day_ms);
  save("days-31", 1, now - 31 * day_ms);
  // Its age would be negative. In unsigned arithmetic now - updated would wrap to a huge number
  // and look very old.
  save("future", 1, now + day_ms);
  std::filesystem::create_directories(store.root() / "old-empty");
  std::filesystem::create_directories(store.root() / "new-empty");
  // A folder without a manifest is judged by its modification time, here day 69, or 5961600
  // seconds. UTIME_OMIT leaves the access time alone.
  const timespec old_times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>((now - 31 * day_ms) / 1000), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (store.root() / "old-empty").c_str(), old_times, 0), 0);
  const timespec new_times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>((now - day_ms) / 1000), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (store.root() / "new-empty").c_str(), new_times, 0), 0);
  testing::write_text(dir / "keep.txt", "keep");

  auto purged = store.purge_older_than(thirty_days, now);
  std::sort(purged.begin(), purged.end());
  // Pid 1 counts as running in the tests above, yet these manifests are purged: a live pid without
  // a lock does not spare an old session.
  EXPECT_EQ(purged, (std::vector<std::string>{"days-31", "old-empty", "one-ms-more"}));
  auto left = store.session_ids();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"days-29", "exactly", "future", "new-empty"}));
  EXPECT_EQ(testing::read_text(dir / "keep.txt"), "keep");
}

}  // namespace
}  // namespace lv_db::recovery
