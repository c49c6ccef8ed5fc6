// A program killed at any instant of a save leaves a session that the next run finds orphaned, with
// every picture of its last completed save readable, and a manifest and database that still open.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "lv_db/db.hpp"
#include "lv_db/recovery_store.hpp"
#include "save_loop.hpp"
#include "scratch_dir.hpp"

extern char** environ;

namespace lv_db::recovery {
namespace {

struct Killed {
  std::uint64_t last_saved = 0;  // the last save the child reported complete
};

// Starts the loop, lets it complete at least one save, kills it after `delay` and reads what it said.
Killed run_and_kill(const std::filesystem::path& data, const std::string& id, std::chrono::microseconds delay) {
  int out[2];
  EXPECT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string program = LV_DB_SAVE_LOOP, folder = data.string();
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str()),
                  const_cast<char*>(id.c_str()), nullptr};
  pid_t child = 0;
  EXPECT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);

  std::string said;
  char buffer[4096];
  while (said.find('\n') == std::string::npos) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    said.append(buffer, static_cast<std::size_t>(n));
  }
  std::this_thread::sleep_for(delay);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);

  Killed killed;
  const auto last_line_end = said.rfind('\n');
  if (last_line_end == std::string::npos) return killed;
  const auto line_start = said.rfind('\n', last_line_end - 1);
  const std::string line = said.substr(line_start == std::string::npos ? 0 : line_start + 1,
                                       last_line_end - (line_start == std::string::npos ? 0 : line_start + 1));
  killed.last_saved = std::stoull(line.substr(std::string("saved ").size()));
  return killed;
}

TEST(Crash, KilledMidSaveLeavesAnOrphanWithEveryCompletedPicture) {
  testing::ScratchDir data;
  RecoveryStore store(data / "recovery");
  std::mt19937 random(20261216);
  std::uniform_int_distribution<int> delay_us(0, 8000);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    const std::string id = "crash-" + std::to_string(round);
    const Killed killed = run_and_kill(data.path(), id, std::chrono::microseconds(delay_us(random)));
    ASSERT_GE(killed.last_saved, 1u);

    auto orphans = store.list_orphaned();
    auto found = std::find_if(orphans.begin(), orphans.end(), [&](const Manifest& m) { return m.session_id == id; });
    ASSERT_NE(found, orphans.end());
    // The manifest on disk is that of the last reported save or of one completed just after it.
    ASSERT_GE(found->updated_ms, killed.last_saved);
    ASSERT_LE(found->updated_ms, killed.last_saved + 1);
    for (const ManifestItem& item : found->items) {
      auto image = store.read_image(id, item.image_file.value());
      ASSERT_TRUE(image) << image.error().text();
      EXPECT_EQ(image->rgba, testing::picture_of(item.image_doc_id.value()));
    }
    const std::uint64_t newest = found->updated_ms;
    EXPECT_EQ(found->items.back().key, testing::item_key(newest));
    EXPECT_EQ(found->items.size(), std::min<std::uint64_t>(newest, testing::pictures_kept));

    auto db = Db::open(data / "workspace.db");
    ASSERT_TRUE(db) << db.error().text();
    auto rows = db->recovery_list();
    ASSERT_TRUE(rows) << rows.error().text();
    ASSERT_TRUE(db->recent_list(100));
    EXPECT_TRUE(std::any_of(rows->begin(), rows->end(), [&](const RecoveryRow& r) {
      return r.id == id && r.updated_at >= killed.last_saved;
    }));
    ASSERT_TRUE(store.delete_session(id));
  }
}

}  // namespace
}  // namespace lv_db::recovery
