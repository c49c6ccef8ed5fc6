// Saves one recovery session over and over, as a running program does while the user works, and says
// "saved N" once save N is complete. The crash test kills it at random points of its writes.
//   lv_db_save_loop <data folder> <session id>

#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "lv_db/db.hpp"
#include "lv_db/recovery_store.hpp"
#include "save_loop.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::filesystem::path data = argv[1];
  const std::string id = argv[2];
  lv_db::recovery::RecoveryStore store(data / "recovery");
  auto lock = store.acquire_owner_lock(id);
  auto db = lv_db::Db::open(data / "workspace.db");
  if (!lock || !db) return 1;
  lv_db::recovery::Manifest manifest;
  manifest.session_id = id;
  manifest.pid = static_cast<std::uint32_t>(::getpid());
  manifest.window = "main";
  manifest.created_ms = 1;
  for (std::uint64_t step = 1;; ++step) {
    using lv_db::testing::picture_side;
    auto name = store.write_image(id, step, picture_side, picture_side, lv_db::testing::picture_of(step));
    if (!name) return 1;
    manifest.items.push_back({lv_db::testing::item_key(step), {}, "f", nullptr, nullptr, step, {}, {}, *name});
    if (manifest.items.size() > lv_db::testing::pictures_kept) manifest.items.erase(manifest.items.begin());
    manifest.updated_ms = step;
    if (!store.save_manifest(manifest)) return 1;
    if (!db->recovery_upsert({id, {}, (store.root() / id).string(), 1, step})) return 1;
    if (!db->recent_add({"/pictures/" + std::to_string(step % 60), "png", 1, 1})) return 1;
    std::printf("saved %llu\n", static_cast<unsigned long long>(step));
    std::fflush(stdout);
  }
}
