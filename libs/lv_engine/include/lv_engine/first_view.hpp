#pragma once
// The fast first view of a large picture: the file decoded straight to a fraction of its size (JPEG's
// scaled decode), turned upright and converted to sRGB by the same steps as the full decode, to be
// shown until the full picture's tiles replace it. Made on a thread of its own, beside the full decode.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "lv_engine/decode.hpp"
#include "lv_engine/raster.hpp"

namespace lv_engine {

struct FirstView {
  std::string path;
  Raster picture;  // upright, sRGB, smaller than the picture
  std::uint32_t full_width = 0;
  std::uint32_t full_height = 0;
  SourceInfo source;
};

// The longest side a first view needs: a window's fitted picture, or near it.
inline constexpr std::uint32_t first_view_side = 1536;

// The first view of the file at `path`; none when the file cannot be decoded to a fraction of its
// size (not a JPEG, or no larger than `side`) or cannot be read.
std::optional<FirstView> make_first_view(const std::filesystem::path& path, const DecodeSettings& settings,
                                         std::uint32_t side = first_view_side);

// Whether `view` shows what the full decode shows: the same upright size, EXIF orientation, colour
// profile and colour conversion. One that does not is never shown.
bool agrees_with(const FirstView& view, const SourceInfo& full, std::uint32_t full_width,
                 std::uint32_t full_height);

// The launch picture's first view, made once; those who ask for it meanwhile wait for it.
class FirstViewSlot {
 public:
  // Starts making the first view of `path` on a thread of its own; a second call changes nothing.
  void make(std::string path, DecodeSettings settings);
  // The first view once made, to the first caller only: a window opened later has no launch picture
  // to stand in for. Null when none was asked for, none came of it, or it was taken.
  std::shared_ptr<const FirstView> take();

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable done;
    bool asked = false;
    bool making = false;
    std::shared_ptr<const FirstView> view;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace lv_engine
