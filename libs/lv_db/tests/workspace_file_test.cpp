// A damaged workspace database is moved aside at start-up and a new one made; every other failure is
// left to the caller with the file untouched.

#include "lv_db/workspace_file.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "scratch_dir.hpp"

namespace lv_db {
namespace {

using testing::ScratchDir;

constexpr std::uint64_t start_ms = 1'700'000'000'123;

std::vector<std::string> recent_paths(const Db& db) {
  std::vector<std::string> out;
  auto rows = db.recent_list(100);
  EXPECT_TRUE(rows) << rows.error().text();
  if (rows) {
    for (const auto& row : *rows) out.push_back(row.file_path);
  }
  return out;
}

// A workspace database of a few pages, closed, so that all of it is in the main file.
void make_workspace(const std::filesystem::path& file) {
  auto db = Db::open(file);
  ASSERT_TRUE(db);
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(db->recent_add({"/old/" + std::to_string(i) + ".png", {}, {}, {}}));
}

void overwrite(const std::filesystem::path& file, std::size_t offset, const std::string& bytes) {
  std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp(static_cast<std::streamoff>(offset));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string random_bytes(std::size_t count) {
  std::mt19937 random(7);
  std::string bytes(count, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

TEST(WorkspaceFile, ADamagedFileGoesAsideAndANewOneWorks) {
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
  } cases[] = {
      {"random bytes", [](const auto& file) { testing::write_text(file, random_bytes(8192)); }},
      {"truncated", [](const auto& file) { std::filesystem::resize_file(file, 6000); }},
      {"first page zeroed", [](const auto& file) { overwrite(file, 0, std::string(4096, '\0')); }},
      {"table page zeroed", [](const auto& file) { overwrite(file, 4096, std::string(4096, '\0')); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const auto file = dir / "workspace.db";
    make_workspace(file);
    c.damage(file);
    const std::string damaged = testing::read_text(file);

    auto opened = open_workspace(file, start_ms);
    ASSERT_TRUE(opened) << opened.error().text();
    ASSERT_TRUE(opened->set_aside);
    const auto aside = dir / "workspace.db.corrupt-1700000000123";
    EXPECT_EQ(opened->set_aside->path, aside);
    EXPECT_TRUE(opened->set_aside->damage.starts_with("database error: ")) << opened->set_aside->damage;
    EXPECT_TRUE(testing::read_text(aside) == damaged);

    // Nothing of the old file or its log shows in the new one.
    EXPECT_TRUE(recent_paths(opened->db).empty());
    ASSERT_TRUE(opened->db.recent_add({"/new.png", {}, {}, {}}));
    EXPECT_EQ(recent_paths(opened->db), std::vector<std::string>{"/new.png"});
    auto next_run = open_workspace(file, start_ms + 1);
    ASSERT_TRUE(next_run);
    EXPECT_FALSE(next_run->set_aside);
  }
}

// Another program still holding the damaged file keeps its write-ahead log from being folded in when
// this one closes it: the log goes aside with the file, so that none of it shows in the new one.
TEST(WorkspaceFile, ALogStillInUseGoesAsideWithItsFile) {
  ScratchDir dir;
  const auto file = dir / "workspace.db";
  make_workspace(file);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  sqlite3_db_config(other, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  ASSERT_EQ(sqlite3_exec(other, "INSERT INTO preferences VALUES ('k', '1', 1)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  overwrite(file, 4096, std::string(4096, '\0'));

  auto opened = open_workspace(file, start_ms);
  sqlite3_close(other);
  ASSERT_TRUE(opened) << opened.error().text();
  ASSERT_TRUE(opened->set_aside);
  auto kept = opened->db.pref_get("k");
  ASSERT_TRUE(kept) << kept.error().text();
  EXPECT_FALSE(kept->has_value());
  EXPECT_TRUE(recent_paths(opened->db).empty());
  EXPECT_GT(std::filesystem::file_size(dir / "workspace.db.corrupt-1700000000123-wal"), 0u);
}

TEST(WorkspaceFile, ASoundFileIsOpenedAsItIs) {
  ScratchDir dir;
  make_workspace(dir / "workspace.db");
  auto opened = open_workspace(dir / "workspace.db", start_ms);
  ASSERT_TRUE(opened);
  EXPECT_FALSE(opened->set_aside);
  EXPECT_EQ(recent_paths(opened->db).size(), 20u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);  // the file, -wal, -shm
}

TEST(WorkspaceFile, AFileOfANewerSchemaIsRefusedNotSetAside) {
  ScratchDir dir;
  const auto file = dir / "workspace.db";
  make_workspace(file);
  overwrite(file, 60, std::string("\0\0\0\2", 4));  // the user version in the header
  const std::string before = testing::read_text(file);
  auto opened = open_workspace(file, start_ms);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().text(), "invalid data: database schema v2 is newer than this app (v1)");
  EXPECT_EQ(testing::read_text(file), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "workspace.db.corrupt-1700000000123"));
}

}  // namespace
}  // namespace lv_db
