/*
 * Passes the page's image commands to lv_engine and the shared AppState, and turns what comes back
 * into JSON, or into a CmdError when opening fails.
 */
#include "commands/bodies.hpp"
#include "lv_engine/engine_commands.hpp"
#include "lv_engine/summary.hpp"

namespace lv_app_lib::commands {

Outcome open_image(Context&, std::shared_ptr<AppState> state, std::string path) {
  auto summary = lv_engine::open_image(state->store, path);
  if (!summary) return std::unexpected(CmdError::from(std::move(summary.error())));
  return lv_engine::to_json(*summary);
}

Outcome close_image(Context&, std::shared_ptr<AppState> state, std::uint64_t doc_id) {
  lv_engine::close_image(state->store, doc_id);
  return Json(nullptr);
}

Outcome engine_stats(Context&, std::shared_ptr<AppState> state) {
  return lv_engine::to_json(lv_engine::engine_stats(state->store, state->counters));
}

Outcome preload_images(Context&, std::shared_ptr<AppState> state, std::vector<std::string> paths) {
  // The answer is null whatever becomes of the paths, so the caller learns nothing here about one
  // that cannot be loaded.
  state->preloads.preload_images(std::move(paths));
  return Json(nullptr);
}

}  // namespace lv_app_lib::commands
