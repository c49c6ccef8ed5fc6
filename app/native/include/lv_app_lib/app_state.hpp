#pragma once
// The one shared application state: every command body, the lv: scheme and start-up reach the same
// instance through shared ownership. Subsystems that own a part of it fill their slot; the types of the
// parts that other subsystems bring are only forward-declared here so that this header stays light.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lv_app_lib/edit_slot.hpp"
#include "lv_app_lib/once_cell.hpp"
#include "lv_app_lib/recent_stores.hpp"
#include "lv_engine/engine_commands.hpp"
#include "lv_engine/first_view.hpp"
#include "lv_engine/store.hpp"

namespace lv_media {
struct DecodedAnimation;
}  // namespace lv_media
namespace lv_folder {
struct FolderEntry;
class ThumbCache;
}  // namespace lv_folder
namespace lv_annotate::text {
struct FontSet;
}  // namespace lv_annotate::text

namespace lv_app_lib {

using FolderEntries = std::vector<lv_folder::FolderEntry>;

class AppState {
 public:
  // The pixel limit of edits and of the padded canvas of exports.
  static constexpr std::uint64_t pixel_limit = 268'435'456;
  static constexpr std::size_t listings_kept = 32;
  static constexpr std::size_t animations_kept = 3;

  // Builds the image store with that budget in bytes, the pixel limit and colour conversion on.
  explicit AppState(std::uint64_t memory_budget);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // Stores a folder listing (already under shared ownership) and returns its new id.
  std::uint64_t add_listing(std::shared_ptr<const FolderEntries> entries);
  // The listing's entries, or nullptr when the id is not held; a lookup marks the listing as used.
  std::shared_ptr<const FolderEntries> listing(std::uint64_t id);

  std::uint64_t add_animation(std::shared_ptr<const lv_media::DecodedAnimation> animation);
  std::shared_ptr<const lv_media::DecodedAnimation> animation(std::uint64_t id) const;

  // Start-up fills the launch paths once; the window setup takes them whole.
  void set_launch_paths(std::vector<std::string> paths);
  std::vector<std::string> take_launch_paths();

  // The image store's byte budget, given at start.
  const std::uint64_t memory_budget;
  // The open pictures.
  lv_engine::ImageStore store;
  // Decodes pictures ahead of use, two at a time. Declared after the store, so that its workers end
  // before the store goes.
  lv_engine::PreloadQueue preloads{store};
  // The launch picture's fast first view, made beside its full decode.
  lv_engine::FirstViewSlot first_view;
  // Set once by the setup hook when the thumbnail folder is usable.
  OnceCell<lv_folder::ThumbCache> thumbs;
  // The font that annotation text is drawn with, built on first use.
  OnceCell<lv_annotate::text::FontSet> fonts;
  // The font set, built now by the first caller; later callers, and callers that arrive while it is
  // being built, get that one set.
  const lv_annotate::text::FontSet& font_set();
  EditSlot edit_slot;
  const std::uint64_t max_pixels = pixel_limit;

  // What the lv: scheme served, only ever added to.
  lv_engine::ServiceCounters counters;

 private:
  RecentlyUsedStore<FolderEntries> listings_{listings_kept};
  NewestStore<lv_media::DecodedAnimation> animations_{animations_kept};
  std::mutex launch_paths_mutex_;
  std::vector<std::string> launch_paths_;
};

}  // namespace lv_app_lib
