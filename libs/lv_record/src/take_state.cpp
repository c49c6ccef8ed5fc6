/*
 * Guards the shared RecordState with a claim that one take holds at a time and that resets the
 * state when destroyed, and writes the studio's description as JSON text.
 */
#include "lv_record/take_state.hpp"

#include <nlohmann/json.hpp>

#include "lv_base/json_write.hpp"

namespace lv_record {

std::string studio_info_json(const StudioInfo& info) {
  using lv_base::json::Json;
  Json area = Json::object();
  area["x"] = info.area.x;
  area["y"] = info.area.y;
  area["w"] = info.area.w;
  area["h"] = info.area.h;
  Json out = Json::object();
  out["area"] = std::move(area);
  out["scale"] = info.scale;
  out["audio"] = info.audio;
  out["canAudio"] = info.can_audio;
  out["micDevice"] = info.mic_device ? Json(*info.mic_device) : Json(nullptr);
  out["systemAudio"] = info.system_audio;
  out["canSystemAudio"] = info.can_system_audio;
  out["camera"] = info.camera;
  out["pointer"] = pointer_name(info.pointer);
  out["canHidePointer"] = info.can_hide_pointer;
  return lv_base::json::to_compact_text(out);
}

std::optional<TakeClaim> TakeClaim::claim(RecordState& state) {
  // Tests and sets busy in one step, so of two simultaneous callers one gets the claim; the
  // refused one leaves the running take's stop and discard alone.
  if (state.busy.exchange(true)) return std::nullopt;
  state.stop.exchange(false);
  state.discard.exchange(false);
  return TakeClaim(state);
}

TakeClaim::~TakeClaim() {
  if (!state_) return;
  state_->started.exchange(false);
  // An answer given to a pick that has ended goes nowhere.
  (void)state_->region_pick.take();
  (void)state_->screen_pick.take();
  state_->clock.clear();
  state_->studio.set(std::nullopt);
  state_->blur.set({});
  state_->window_pick.exchange(false);
  // Released last: once busy is false another claim can succeed, and any later reset would wipe
  // the new take's state.
  state_->busy.exchange(false);
}

}  // namespace lv_record
