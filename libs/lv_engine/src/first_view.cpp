/*
 * Makes a reduced picture of a file in the background, to be had before the full decode. `make`
 * starts one detached thread, which decodes without the lock and then publishes its view under the
 * mutex; `take` blocks until that is done and moves the view out. `agrees_with` tells whether a
 * view matches what the full decode found.
 */
#include "lv_engine/first_view.hpp"

#include <thread>
#include <utility>

#include "decode_reduced.hpp"
#include "lv_base/launch_trace.hpp"
#include "lv_base/regular_file.hpp"

namespace lv_engine {

std::optional<FirstView> make_first_view(const std::filesystem::path& path, const DecodeSettings& settings,
                                         std::uint32_t side) {
  auto file = lv_base::RegularFile::open(path);
  if (!file) return std::nullopt;
  auto reduced = decode_file_reduced(*file, path, settings, side);
  if (!reduced) return std::nullopt;
  Raster& picture = reduced->picture.raster;
  // A view that is not smaller on at least one side gains nothing over the full picture, so none
  // is made: 800x600 reduced to 800x600 is dropped.
  if (picture.width >= reduced->full_size.width && picture.height >= reduced->full_size.height) return std::nullopt;
  return FirstView{path.string(), std::move(picture), reduced->full_size.width, reduced->full_size.height,
                   std::move(reduced->picture.source)};
}

bool agrees_with(const FirstView& view, const SourceInfo& full, std::uint32_t full_width,
                 std::uint32_t full_height) {
  return view.full_width == full_width && view.full_height == full_height &&
         view.source.exif_orientation == full.exif_orientation && view.source.icc_profile == full.icc_profile &&
         view.source.color_converted == full.color_converted;
}

void FirstViewSlot::make(std::string path, DecodeSettings settings) {
  {
    std::lock_guard lock(state_->mutex);
    // Nothing here resets `asked`, so later calls are ignored, even with another path.
    if (state_->asked) return;
    state_->asked = true;
    state_->making = true;
  }
  // The thread captures its own copy of `state_` and not `this`, so it never touches the slot
  // itself.
  std::thread([state = state_, path = std::move(path), settings] {
    auto made = make_first_view(path, settings);
    if (made) lv_base::launch_trace::mark("first view decoded");
    std::lock_guard lock(state->mutex);
    // Cleared on failure too; otherwise `take` would wait forever for a view that never comes.
    state->making = false;
    if (made) state->view = std::make_shared<const FirstView>(std::move(*made));
    state->done.notify_all();
  }).detach();
}

std::shared_ptr<const FirstView> FirstViewSlot::take() {
  std::unique_lock lock(state_->mutex);
  state_->done.wait(lock, [&] { return !state_->making; });
  // Leaves null behind, so the view is handed out once; a failed decode also gives null.
  return std::exchange(state_->view, nullptr);
}

}  // namespace lv_engine
