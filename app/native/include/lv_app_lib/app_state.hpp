#pragma once
// The one shared application state: every command body, the lv: scheme and start-up reach the same
// instance through shared ownership. Subsystems that own a part of it fill their slot; the types of those
// parts are only forward-declared here so that this header stays light.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lv_app_lib/edit_slot.hpp"
#include "lv_app_lib/once_cell.hpp"
#include "lv_app_lib/recent_stores.hpp"
#include "lv_app_lib/semaphore.hpp"

namespace lv_engine {
class ImageStore;
struct DecodedAnimation;
}  // namespace lv_engine
namespace lv_folder {
struct FolderEntry;
class ThumbCache;
}  // namespace lv_folder
namespace lv_annotate {
class FontSet;
}  // namespace lv_annotate

namespace lv_app_lib {

using FolderEntries = std::vector<lv_folder::FolderEntry>;

class AppState {
 public:
  // The pixel limit of edits and of the padded canvas of exports.
  static constexpr std::uint64_t pixel_limit = 268'435'456;
  static constexpr std::size_t listings_kept = 32;
  static constexpr std::size_t animations_kept = 3;
  static constexpr std::size_t concurrent_preloads = 2;

  explicit AppState(std::uint64_t memory_budget);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // Stores a folder listing (already under shared ownership) and returns its new id.
  std::uint64_t add_listing(std::shared_ptr<const FolderEntries> entries);
  // The listing's entries, or nullptr when the id is not held; a lookup marks the listing as used.
  std::shared_ptr<const FolderEntries> listing(std::uint64_t id);

  std::uint64_t add_animation(std::shared_ptr<const lv_engine::DecodedAnimation> animation);
  std::shared_ptr<const lv_engine::DecodedAnimation> animation(std::uint64_t id) const;

  // Start-up fills the launch paths once; the window setup takes them whole.
  void set_launch_paths(std::vector<std::string> paths);
  std::vector<std::string> take_launch_paths();

  // The image store's byte budget, given at start.
  const std::uint64_t memory_budget;
  // The open pictures.
  std::shared_ptr<lv_engine::ImageStore> store;
  // Set once by the setup hook when the thumbnail folder is usable.
  OnceCell<lv_folder::ThumbCache> thumbs;
  // Bounds the preloads that decode at the same time.
  Semaphore preload{concurrent_preloads};
  // The font that annotation text is drawn with, built on first use.
  OnceCell<lv_annotate::FontSet> fonts;
  EditSlot edit_slot;
  const std::uint64_t max_pixels = pixel_limit;

  // Service counters of the lv: scheme, only ever added to.
  std::atomic<std::uint64_t> tiles_served{0};
  std::atomic<std::uint64_t> tile_ns{0};
  std::atomic<std::uint64_t> thumbs_served{0};
  std::atomic<std::uint64_t> thumb_ns{0};

 private:
  RecentlyUsedStore<FolderEntries> listings_{listings_kept};
  NewestStore<lv_engine::DecodedAnimation> animations_{animations_kept};
  std::mutex launch_paths_mutex_;
  std::vector<std::string> launch_paths_;
};

}  // namespace lv_app_lib
