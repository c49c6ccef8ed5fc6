/*
 * Exercises the workspace database through Db and checks the results both through its own methods
 * and through a separate SQLite connection. The second view shows what is really in the file:
 * table names, schema version, row counts and stored text. Each test has its own scratch folder,
 * and raw SQL is used to plant contents that Db itself would not write.
 */
#include "lv_db/db.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <string>
#include <thread>
#include <vector>

#include "scratch_dir.hpp"

namespace lv_db {
namespace {

using lv_base::json::Json;
using testing::ScratchDir;

// Runs one query on its own connection, so the test sees the file as another program would.
std::vector<std::string> query_column(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  // Without the create flag a missing file is not brought into being by looking at it.
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* stmt = nullptr;
  std::vector<std::string> values;
  // SQL that does not compile yields an empty list, which then fails the caller's comparison.
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(stmt, 0);
      // Values are read as text, so the number 1 compares as "1" and an SQL NULL as the word NULL.
      values.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return values;
}

// Creates the file if it is missing, which lets a test plant a database before Db sees it. A
// failed assertion leaves this helper but does not stop the calling test.
void run_sql(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

class DbTest : public ::testing::Test {
 protected:
  Db open() {
    auto db = Db::open(dir / "workspace.db");
    EXPECT_TRUE(db) << db.error().text();
    return std::move(*db);
  }
  // Reduces a listing to its paths, in the order returned; the default limit of 100 is above the
  // 50 rows kept, so it does not hide surplus rows.
  std::vector<std::string> paths(const Db& db, std::size_t limit = 100) {
    auto rows = db.recent_list(limit);
    EXPECT_TRUE(rows);
    std::vector<std::string> out;
    for (const auto& row : *rows) out.push_back(row.file_path);
    return out;
  }

  // Built anew for each test, so "workspace.db" does not exist until the test makes it.
  ScratchDir dir;
};

TEST_F(DbTest, FreshFileGetsTheFiveTablesAndVersionOneAndReopens) {
  { Db db = open(); }
  const auto file = dir / "workspace.db";
  // The row order of sqlite_master is the order of creation, and the exact comparison also rules
  // out further tables.
  EXPECT_EQ(query_column(file, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"),
            (std::vector<std::string>{"recent_files", "favorites", "thumbnails", "preferences",
                                      "recovery_sessions"}));
  EXPECT_EQ(query_column(file, "PRAGMA user_version"), std::vector<std::string>{"1"});
  // Opening a file already at version 1 must accept it and leave it usable for writing.
  Db again = open();
  ASSERT_TRUE(again.recent_add_at({"/a.png", {}, {}, {}}, 10));
  EXPECT_EQ(paths(again), std::vector<std::string>{"/a.png"});
}

TEST_F(DbTest, NewerSchemaIsRefusedAndLeftUntouched) {
  const auto file = dir / "workspace.db";
  // Version 2 is one above the version the app knows, and the foreign table shows whether the
  // refused open changed anything.
  run_sql(file, "CREATE TABLE other (x); PRAGMA user_version = 2;");
  auto db = Db::open(file);
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().kind(), DbError::Kind::invalid);
  EXPECT_EQ(db.error().text(), "invalid data: database schema v2 is newer than this app (v1)");
  EXPECT_EQ(query_column(file, "PRAGMA user_version"), std::vector<std::string>{"2"});
  // Had the schema been created before the version check, its tables would be listed here too.
  EXPECT_EQ(query_column(file, "SELECT name FROM sqlite_master"), std::vector<std::string>{"other"});
}

TEST_F(DbTest, FileThatIsNotSqliteIsADatabaseErrorAndKeepsItsBytes) {
  const auto file = dir / "workspace.db";
  // 4096 bytes are enough to hold a full SQLite header, so the refusal comes from the contents and
  // not from a short file.
  const std::string junk(4096, 'x');
  testing::write_text(file, junk);
  auto db = Db::open(file);
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().text(), "database error: file is not a database");
  EXPECT_EQ(testing::read_text(file), junk);
}

TEST_F(DbTest, PathWithANulIsRefused) {
  // The explicit length keeps the NUL inside the string; passed on as a C string, the path would
  // end after "a" and name another file.
  auto db = Db::open(std::string("a\0b", 3));
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().kind(), DbError::Kind::database);
}

TEST_F(DbTest, ConnectionsMeetingANewFileAtOnceAllOpenIt) {
  // A fresh file each round repeats the race to create the schema, since it can happen only once
  // per file.
  for (int round = 0; round < 5; ++round) {
    const auto file = dir / ("race-" + std::to_string(round) + ".db");
    std::vector<std::string> failures;
    std::mutex mutex;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([&] {
        auto db = Db::open(file);
        if (!db) {
          // The threads share `failures`, so adding to it needs the lock; reading it after the
          // joins does not.
          std::lock_guard lock(mutex);
          failures.push_back(db.error().text());
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(query_column(file, "PRAGMA user_version"), std::vector<std::string>{"1"});
  }
}

TEST_F(DbTest, TheFiftyFirstRecentPushesOutTheFirst) {
  Db db = open();
  // The stamps run from 1000 to 1050, so /p0 is the oldest and the one to go.
  for (int i = 0; i < 51; ++i) ASSERT_TRUE(db.recent_add_at({"/p" + std::to_string(i), {}, {}, {}}, 1000 + i));
  auto listed = paths(db);
  ASSERT_EQ(listed.size(), 50u);
  EXPECT_EQ(listed.front(), "/p50");
  EXPECT_EQ(listed.back(), "/p1");
  // Counting in the file shows that the row was deleted and not merely left out of the listing.
  EXPECT_EQ(query_column(dir / "workspace.db", "SELECT COUNT(*) FROM recent_files"),
            std::vector<std::string>{"50"});
}

TEST_F(DbTest, ReAddingMovesToTheFrontKeepingIdAndUngivenFields) {
  Db db = open();
  ASSERT_TRUE(db.recent_add_at({"/a.png", "png", 10, 20}, 100));
  ASSERT_TRUE(db.recent_add_at({"/b.png", {}, {}, {}}, 200));
  const auto id_before = query_column(dir / "workspace.db", "SELECT id FROM recent_files WHERE file_path = '/a.png'");
  // Only the width is given this time: it becomes 30, while "png" and the height 20 stay from the
  // first add.
  ASSERT_TRUE(db.recent_add_at({"/a.png", {}, 30, {}}, 300));
  auto rows = db.recent_list(10);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  // The new stamp 300 puts /a.png ahead of /b.png at 200.
  EXPECT_EQ((*rows)[0], (RecentRow{"/a.png", 300, "png", 30, 20}));
  EXPECT_EQ((*rows)[1], (RecentRow{"/b.png", 200, {}, {}, {}}));
  // An unchanged id shows that the row was updated in place; deleting and inserting it again could
  // have given it a new one.
  EXPECT_EQ(query_column(dir / "workspace.db", "SELECT id FROM recent_files WHERE file_path = '/a.png'"),
            id_before);
}

TEST_F(DbTest, StampsIncreaseWhateverTheClockDoes) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> clock;
    std::vector<std::int64_t> stamps;
  };
  // Each stamp is the clock or the previous stamp plus one, whichever is larger: after 900, a
  // clock of 100 gives 901. A clock beyond the signed range is held at INT64_MAX, where no larger
  // stamp exists and the value repeats. On an empty table a clock of 0 gives 1.
  const Case cases[] = {
      {"frozen", {500, 500, 500}, {500, 501, 502}},
      {"backward", {900, 100, 50}, {900, 901, 902}},
      {"forward", {10, 20, 30}, {10, 20, 30}},
      {"beyond i64", {UINT64_MAX, 5}, {INT64_MAX, INT64_MAX}},
      {"before epoch", {0, 0}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Db db = open();
    // All cases share one file, so the rows of the previous case must go; its stamps would
    // otherwise push up the new ones.
    ASSERT_TRUE(db.recent_clear());
    for (std::size_t i = 0; i < c.clock.size(); ++i) {
      ASSERT_TRUE(db.recent_add_at({"/f" + std::to_string(i), {}, {}, {}}, c.clock[i]));
    }
    auto rows = db.recent_list(10);
    ASSERT_TRUE(rows);
    std::vector<std::int64_t> stamps;
    // The listing is newest first, so it is walked backwards to match the order of the adds.
    for (auto it = rows->rbegin(); it != rows->rend(); ++it) stamps.push_back(it->last_opened_at);
    EXPECT_EQ(stamps, c.stamps);
  }
}

TEST_F(DbTest, RecentListHonoursItsLimitAndClearEmpties) {
  Db db = open();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(db.recent_add_at({"/p" + std::to_string(i), {}, {}, {}}, 10 + i));
  EXPECT_EQ(paths(db, 0), std::vector<std::string>{});
  EXPECT_EQ(paths(db, 2), (std::vector<std::string>{"/p2", "/p1"}));
  // SIZE_MAX does not fit a signed 64-bit integer on a 64-bit platform, yet it must act as no
  // limit and not as a negative or zero one.
  EXPECT_EQ(paths(db, SIZE_MAX).size(), 3u);
  ASSERT_TRUE(db.recent_clear());
  EXPECT_EQ(paths(db), std::vector<std::string>{});
}

TEST_F(DbTest, RecentRowOutOfRangeFailsTheWholeList) {
  { Db db = open(); }
  // '/ok' has the later stamp and is listed first, so the bad width of -1 turns up after a good
  // row was already read; the whole call must still fail.
  run_sql(dir / "workspace.db",
          "INSERT INTO recent_files (file_path, last_opened_at, width) VALUES ('/ok', 2, 1), ('/bad', 1, -1)");
  Db db = open();
  auto rows = db.recent_list(10);
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().kind(), DbError::Kind::database);
}

TEST_F(DbTest, RecoveryRowsKeepTheirFirstCreationAndSortByUpdateThenId) {
  Db db = open();
  ASSERT_TRUE(db.recovery_upsert({"s1", "/src", "/rec/s1", 100, 200}));
  // The second upsert of s1 offers creation time 150, but 100 stays. The source, folder and update
  // time are replaced, and the missing source clears "/src".
  ASSERT_TRUE(db.recovery_upsert({"s1", {}, "/rec/s1b", 150, 300}));
  ASSERT_TRUE(db.recovery_upsert({"b", {}, "/rec/b", 1, 300}));
  ASSERT_TRUE(db.recovery_upsert({"c", {}, "/rec/c", 1, 50}));
  auto rows = db.recovery_list();
  ASSERT_TRUE(rows);
  // b and s1 were both updated at 300, so the id decides between them; c, at 50, comes last.
  EXPECT_EQ(*rows, (std::vector<RecoveryRow>{{"b", {}, "/rec/b", 1, 300},
                                             {"s1", {}, "/rec/s1b", 100, 300},
                                             {"c", {}, "/rec/c", 1, 50}}));
  ASSERT_TRUE(db.recovery_delete("s1"));
  // Deleting an id that is not there counts as success.
  ASSERT_TRUE(db.recovery_delete("never-there"));
  EXPECT_EQ(db.recovery_list()->size(), 2u);
}

TEST_F(DbTest, PreferencesRoundTripAndReplace) {
  Db db = open();
  auto missing = db.pref_get("theme");
  // A key that was not set is a successful read without a value, distinct from a failed one.
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());
  // The stored JSON null must come back as a value and not be taken for a missing key.
  const Json values[] = {Json::parse(R"({"b":[1,2.5,true],"a":"x"})"), Json(nullptr), Json(7), Json("t")};
  for (const Json& value : values) {
    ASSERT_TRUE(db.pref_set("theme", value));
    auto got = db.pref_get("theme");
    ASSERT_TRUE(got && got->has_value());
    EXPECT_EQ(**got, value);
  }
  // Four writes to one key leave a single row.
  EXPECT_EQ(query_column(dir / "workspace.db", "SELECT COUNT(*) FROM preferences"), std::vector<std::string>{"1"});
  ASSERT_TRUE(db.pref_set("k", Json::parse(R"({"a": [1, 2]})")));
  // The value is stored in compact form, without the spaces of the input.
  EXPECT_EQ(query_column(dir / "workspace.db", "SELECT value FROM preferences WHERE key = 'k'"),
            std::vector<std::string>{R"({"a":[1,2]})"});
}

TEST_F(DbTest, StoredPreferenceThatIsNotJsonIsRefusedThenReplaceable) {
  Db db = open();
  // Planted directly in the table: a key containing a quotation mark with broken JSON, and an
  // object that has the same member twice.
  run_sql(dir / "workspace.db",
          "INSERT INTO preferences VALUES ('a\"b', '{oops', 1), ('dup', '{\"x\":1,\"x\":2}', 1)");
  auto bad = db.pref_get("a\"b");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), DbError::Kind::invalid);
  // The key appears in the message with its quotation mark escaped.
  EXPECT_TRUE(bad.error().detail().starts_with(R"(preference "a\"b" is not valid JSON: )")) << bad.error().detail();
  // Repeated members are refused, not settled by keeping one of them.
  EXPECT_FALSE(db.pref_get("dup"));
  // A stored value that cannot be read must not block writing a new one under the same key.
  ASSERT_TRUE(db.pref_set("a\"b", Json(1)));
  EXPECT_EQ(**db.pref_get("a\"b"), Json(1));
}

}  // namespace
}  // namespace lv_db
