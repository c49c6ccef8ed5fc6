#include <fmt/format.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include "commands/bodies.hpp"
#include "commands/edit_progress.hpp"
#include "lv_base/launch_trace.hpp"
#include "lv_edit/apply.hpp"
#include "lv_engine/summary.hpp"

namespace lv_app_lib::commands {
namespace {

std::atomic<std::uint64_t> edits_begun{0};

}  // namespace

Outcome edit_image(Context& ctx, std::string window, std::shared_ptr<AppState> state, std::uint64_t doc_id,
                   lv_edit::EditOp op, std::optional<lv_annotate::model::Rect> region,
                   std::optional<lv_edit::region::RegionShape> shape) {
  // The moments of each edit go to the trace, where the time from the press to the picture on screen
  // can be split between the core and the page.
  const std::uint64_t edit_number = edits_begun.fetch_add(1) + 1;
  const auto step = [edit_number](std::string_view what) {
    lv_base::launch_trace::mark(fmt::format("edit {} {}", edit_number, what));
  };
  step("received");
  // Taken before anything else is looked at, and let go when the body ends, whichever way it ends.
  auto guard = EditGuard::acquire(state->edit_slot);
  if (!guard) return std::unexpected(std::move(guard.error()));

  // The store's own full-size level is read in place, never copied: no one writes to a stored picture,
  // and holding it keeps it whole should the store let it go meanwhile. A copy of a 24-megapixel photo
  // cost the user up to seconds on a busy machine before the edit could start.
  const lv_engine::SharedImage image = state->store.get(doc_id);
  if (!image) return std::unexpected(CmdError{ErrorCode::not_found, "image is not open"});
  std::string name = image->summary(false).file_name;
  if (image->pyramid.levels().empty()) {
    return std::unexpected(CmdError::from(lv_engine::EngineError::decode("image has no level 0")));
  }
  const lv_engine::Raster& picture = image->pyramid.levels().front();
  // The result is stored as width × height pixels: a buffer of any other length cannot be edited.
  if (!picture.holds_its_pixels()) return std::unexpected(CmdError::inconsistent_buffer());

  std::atomic<bool> reported{false};
  ProgressThrottle throttle([&ctx, &window, &step, &reported](std::string_view payload) {
    if (!reported.exchange(true)) step("first progress");
    (void)ctx.emit_to(window, "edit-progress", payload);  // a lost event only delays the bar
  });
  const lv_edit::EditContext context{
      [&throttle](float fraction, std::string_view stage) { throttle.report(fraction, stage); },
      guard->cancel_flag()};
  auto edited = region ? lv_edit::region::apply_region_shaped(
                             picture, op, {region->x, region->y, region->width, region->height},
                             shape.value_or(lv_edit::region::RegionShape::rect), state->max_pixels, context)
                       : lv_edit::apply(picture, op, state->max_pixels, context);
  if (!edited) return std::unexpected(CmdError::from(edited.error()));
  step("pixels done");

  // The spill file is for eviction only: the picture is shown and read from memory while it is written.
  auto summary = state->store.insert_derived(std::move(edited->picture), std::move(name),
                                             lv_engine::SpillTiming::behind);
  if (!summary) return std::unexpected(CmdError::from(std::move(summary.error())));
  Json answer = Json::object();
  answer["summary"] = lv_engine::to_json(*summary);
  answer["notes"] = edited->notes;
  step("answered");
  return answer;
}

Outcome edit_capabilities(Context&, std::shared_ptr<AppState> state) {
  Json methods = Json::array();
  for (lv_edit::RemoveBackgroundMethod method : lv_edit::background_methods()) {
    methods.push_back(lv_edit::name_of(method));
  }
  Json caps = Json::object();
  caps["removeBackground"] = std::move(methods);
  caps["maxPixels"] = state->max_pixels;
  return caps;
}

Outcome cancel_edit(Context&, std::shared_ptr<AppState> state) {
  state->edit_slot.cancel();
  return Json(nullptr);
}

}  // namespace lv_app_lib::commands
