// Two programs writing one workspace database at once: each write waits for the other's instead of
// failing with "database is locked".

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "lv_base/json_read.hpp"
#include "lv_db/db.hpp"
#include "scratch_dir.hpp"

namespace lv_db {
namespace {

using testing::ScratchDir;

constexpr int adds_per_process = 500;

// How many of `adds_per_process` adds failed; the paths are told apart by `tag`.
int failed_adds(const std::filesystem::path& file, const std::string& tag) {
  auto db = Db::open(file);
  // A database that does not open counts as if all its adds had failed, so a result of 0 proves
  // that every add went through.
  if (!db) return adds_per_process;
  int failed = 0;
  for (int i = 0; i < adds_per_process; ++i) {
    if (!db->recent_add({"/" + tag + "/" + std::to_string(i) + ".png", {}, {}, {}})) ++failed;
  }
  return failed;
}

TEST(DbContention, TwoProcessesAddingRecentsAtOnceBothSucceed) {
  ScratchDir dir;
  const auto file = dir / "workspace.db";
  // This temporary connection ends with the statement, before the fork; an SQLite connection must
  // not be carried into a child process.
  ASSERT_TRUE(Db::open(file));  // the schema exists before the race
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The child blocks in the read until the parent writes its byte. It then reports through its
    // exit status, as a failed expectation here would stay in the child, and _exit keeps it from
    // running the test program's exit handlers.
    char start = 0;
    (void)::read(go[0], &start, 1);
    ::_exit(failed_adds(file, "child") == 0 ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  ASSERT_EQ(::write(go[1], "x", 1), 1);  // both start together
  const int parent_failures = failed_adds(file, "parent");
  int status = 0;
  // The child must be finished before the rows are counted.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(go[0]);
  ::close(go[1]);
  EXPECT_EQ(parent_failures, 0);
  // A child killed by a signal has no exit status, so this is asserted before the status is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's adds failed";
  auto db = Db::open(file);
  ASSERT_TRUE(db);
  auto rows = db->recent_list(100);
  ASSERT_TRUE(rows);
  // Of the 1000 adds the table keeps the newest 50, although the listing asked for up to 100.
  EXPECT_EQ(rows->size(), 50u);
}

TEST(DbContention, EveryWriteWaitsForAnotherConnectionsWriteLock) {
  ScratchDir dir;
  const auto file = dir / "workspace.db";
  auto db = Db::open(file);
  ASSERT_TRUE(db);
  // One entry for each write to be tried against a held lock; the name labels a failure in the
  // trace.
  const struct {
    const char* name;
    std::function<DbResult<void>(const Db&)> write;
  } writes[] = {
      {"recent_add",
       [](const Db& d) {
         return d.recent_add({"/waited.png", {}, {}, {}});
       }},
      {"pref_set", [](const Db& d) { return d.pref_set("theme", lv_base::json::Json("dark")); }},
      {"recovery_upsert",
       [](const Db& d) {
         return d.recovery_upsert({"s", {}, "/r/s", 1, 2});
       }},
      {"recent_clear", [](const Db& d) { return d.recent_clear(); }},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.name);
    // The add then reads a snapshot older than the other connection's write.
    ASSERT_TRUE(db->recent_add({"/before.png", {}, {}, {}}));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, and the open transaction holds it until the
    // holder thread commits.
    ASSERT_EQ(
        sqlite3_exec(
            other,
            "BEGIN IMMEDIATE; INSERT INTO recent_files VALUES (NULL, '/other.png', 1, NULL, NULL, NULL);",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    // The commit has to come from another thread, because the write below blocks this one.
    std::thread holder([other] {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    const auto start = std::chrono::steady_clock::now();
    auto written = w.write(*db);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The thread still uses `other` until its commit returns, so the join comes before the close.
    holder.join();
    sqlite3_close(other);
    EXPECT_TRUE(written) << written.error().text();
    // The clock starts after the thread does, so the wait can measure slightly under the full
    // second; 900 ms leaves room for that while still proving that the write waited.
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    // Leaves the table empty for the next kind of write.
    ASSERT_TRUE(db->recent_clear());
  }
}

}  // namespace
}  // namespace lv_db
