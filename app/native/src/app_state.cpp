/*
 * Holds what the commands share: an image store built with the memory budget and the file decoder,
 * a font set, and two registries, one for folder listings and one for animations. Adding to a
 * registry moves a shared pointer in and returns an id, and that id fetches the entry later.
 * Launch paths are set and taken under their own mutex.
 */
#include "lv_app_lib/app_state.hpp"

#include <utility>

#include "lv_annotate/font_set.hpp"
#include "lv_engine/decode.hpp"

namespace lv_app_lib {

AppState::AppState(std::uint64_t memory_budget)
    : memory_budget(memory_budget),
      store(memory_budget, lv_engine::DecodeSettings{pixel_limit, true}, lv_engine::decode_file) {}

const lv_annotate::text::FontSet& AppState::font_set() {
  return fonts.get_or_init(
      [] { return std::make_shared<lv_annotate::text::FontSet>(lv_annotate::text::FontSet::system()); });
}

std::uint64_t AppState::add_listing(std::shared_ptr<const FolderEntries> entries) {
  return listings_.add(std::move(entries));
}

std::shared_ptr<const FolderEntries> AppState::listing(std::uint64_t id) { return listings_.get(id); }

std::uint64_t AppState::add_animation(std::shared_ptr<const lv_media::DecodedAnimation> animation) {
  return animations_.add(std::move(animation));
}

std::shared_ptr<const lv_media::DecodedAnimation> AppState::animation(std::uint64_t id) const {
  return animations_.get(id);
}

void AppState::set_launch_paths(std::vector<std::string> paths) {
  std::lock_guard lock(launch_paths_mutex_);
  launch_paths_ = std::move(paths);
}

std::vector<std::string> AppState::take_launch_paths() {
  std::lock_guard lock(launch_paths_mutex_);
  // The exchange empties the list under the lock, so a second take gets an empty list until paths
  // are set again.
  return std::exchange(launch_paths_, {});
}

}  // namespace lv_app_lib
