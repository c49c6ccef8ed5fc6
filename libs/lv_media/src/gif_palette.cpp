// The colours of one GIF frame. Most frames of a GIF come back from decoding with the few colours they
// were made of, so they are looked up exactly (lossless, and far cheaper than learning a palette);
// only a frame with more colours is quantised, by libimagequant. A frame with an overlay laid over it
// keeps its own colours and adds the overlay's, so that only the blends along the overlay's soft edges
// need a choice.

#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>

#include "animation_write.hpp"
#include "blend_pixel.hpp"
#include "lv_media/video.hpp"

namespace lv_media {
namespace {

constexpr std::uint8_t kOpaqueFrom = 128;
constexpr std::size_t kMaxColors = 256;
constexpr int kQuantiserSpeed = 10;

std::uint32_t rgb_key(const std::uint8_t* p) { return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]; }

// An open-addressed table of at most 256 colours, sized for a load below one half.
class ColorTable {
 public:
  static constexpr std::size_t kSlots = 1024;
  static constexpr std::uint32_t kEmpty = 0xffffffff;

  ColorTable() { keys_.fill(kEmpty); }
  // The colour's index, or -1 when it is not in the table.
  int find(std::uint32_t key) const {
    for (std::size_t slot = (key * 2654435761u) >> 22;; slot = (slot + 1) & (kSlots - 1)) {
      if (keys_[slot] == key) return values_[slot];
      if (keys_[slot] == kEmpty) return -1;
    }
  }
  // The colour's index, added when new; -1 once a 257th colour would be needed.
  int index_of(std::uint32_t key, IndexedFrame& frame) {
    std::size_t slot = (key * 2654435761u) >> 22;
    for (;; slot = (slot + 1) & (kSlots - 1)) {
      if (keys_[slot] == key) return values_[slot];
      if (keys_[slot] != kEmpty) continue;
      if (frame.colors.size() == kMaxColors) return -1;
      keys_[slot] = key;
      values_[slot] = int(frame.colors.size());
      frame.colors.push_back({std::uint8_t(key >> 16), std::uint8_t(key >> 8), std::uint8_t(key)});
      return values_[slot];
    }
  }

 private:
  std::array<std::uint32_t, kSlots> keys_;
  std::array<int, kSlots> values_{};
};

bool index_exactly(const Raster& picture, IndexedFrame& frame) {
  ColorTable table;
  const std::uint8_t* p = picture.rgba.data();
  std::uint32_t last_key = ColorTable::kEmpty;
  int last_index = -1;
  for (std::uint8_t& out : frame.indices) {
    if (p[3] < kOpaqueFrom) {
      if (frame.transparent < 0) {
        frame.transparent = table.index_of(0x1000000, frame);  // a key no colour has
        if (frame.transparent < 0) return false;
      }
      out = std::uint8_t(frame.transparent);
    } else {
      const std::uint32_t key = rgb_key(p);
      if (key != last_key) {
        last_index = table.index_of(key, frame);
        if (last_index < 0) return false;
        last_key = key;
      }
      out = std::uint8_t(last_index);
    }
    p += 4;
  }
  return true;
}

struct LiqDeleter {
  void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
  void operator()(liq_image* image) const { liq_image_destroy(image); }
  void operator()(liq_result* result) const { liq_result_destroy(result); }
};

// libimagequant on the frame with alpha made all or nothing, as GIF has it; the palette entries it
// learns for transparent pixels all become the one transparent index.
IndexedFrame quantise(const Raster& picture) {
  IndexedFrame frame;
  std::vector<std::uint8_t> rgba(picture.rgba);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    if (rgba[i + 3] < kOpaqueFrom)
      std::memset(&rgba[i], 0, 4);
    else
      rgba[i + 3] = 255;
  }
  frame.indices.resize(std::size_t(picture.pixel_count()));
  std::unique_ptr<liq_attr, LiqDeleter> attr(liq_attr_create());
  liq_set_speed(attr.get(), kQuantiserSpeed);
  std::unique_ptr<liq_image, LiqDeleter> image(
      liq_image_create_rgba(attr.get(), rgba.data(), int(picture.width), int(picture.height), 0));
  liq_result* raw = nullptr;
  if (!image || liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK) {
    frame.colors.push_back({0, 0, 0});  // nothing to learn from: one colour
    std::memset(frame.indices.data(), 0, frame.indices.size());
    return frame;
  }
  std::unique_ptr<liq_result, LiqDeleter> result(raw);
  liq_write_remapped_image(result.get(), image.get(), frame.indices.data(), frame.indices.size());
  const liq_palette* palette = liq_get_palette(result.get());
  std::array<std::uint8_t, kMaxColors> remap{};
  for (unsigned i = 0; i < palette->count; ++i) {
    const liq_color& c = palette->entries[i];
    if (c.a < kOpaqueFrom) {
      if (frame.transparent < 0) {
        frame.transparent = int(frame.colors.size());
        frame.colors.push_back({0, 0, 0});
      }
      remap[i] = std::uint8_t(frame.transparent);
    } else {
      remap[i] = std::uint8_t(frame.colors.size());
      frame.colors.push_back({c.r, c.g, c.b});
    }
  }
  for (std::uint8_t& index : frame.indices) index = remap[index];
  return frame;
}

// The key of a pixel as GIF shows it: its colour, or one key for every transparent pixel.
constexpr std::uint32_t kTransparentKey = 0x1000000;
std::uint32_t shown_key(const std::uint8_t* p) { return p[3] < kOpaqueFrom ? kTransparentKey : rgb_key(p); }

// Fewer places than this left for an overlay's colours, and the frame is quantised as a whole: the
// nearest of the frame's own colours could be far from the overlay's.
constexpr std::size_t kLeastOverlayPlaces = 32;

int squared_distance(std::uint32_t a, const std::array<std::uint8_t, 3>& b) {
  const int red = int(a >> 16 & 0xff) - b[0], green = int(a >> 8 & 0xff) - b[1], blue = int(a & 0xff) - b[2];
  return red * red + green * green + blue * blue;
}

// The entry of `frame.colors` nearest to `key`, the transparent one left out.
int nearest_entry(std::uint32_t key, const IndexedFrame& frame) {
  int best = -1, best_distance = 0;
  for (std::size_t i = 0; i < frame.colors.size(); ++i) {
    if (int(i) == frame.transparent) continue;
    const int distance = squared_distance(key, frame.colors[i]);
    if (best < 0 || distance < best_distance) best = int(i), best_distance = distance;
  }
  return std::max(best, 0);
}

IndexedFrame quantise_overlaid(const Raster& picture, const Raster& overlay) {
  Raster blended = picture;
  blend_over(blended, overlay);
  return quantise(blended);
}

}  // namespace

IndexedFrame index_colors(const Raster& picture) {
  IndexedFrame frame;
  frame.indices.resize(std::size_t(picture.pixel_count()));
  if (index_exactly(picture, frame)) return frame;
  return quantise(picture);
}

OverlayCover overlay_cover(const Raster& overlay) {
  OverlayCover cover{&overlay, {}};
  for (std::size_t i = 0; i < overlay.pixel_count(); ++i)
    if (overlay.rgba[i * 4 + 3] != 0) cover.covered.push_back(std::uint32_t(i));
  return cover;
}

IndexedFrame index_overlaid(const Raster& picture, const OverlayCover& overlay) {
  IndexedFrame frame;
  frame.indices.resize(std::size_t(picture.pixel_count()));
  ColorTable table;
  const auto add = [&](std::uint32_t key) {
    const int index = table.index_of(key, frame);
    if (key == kTransparentKey && index >= 0) frame.transparent = index;
    return index;
  };
  // The frame's own colours where the overlay leaves it clear.
  const std::uint8_t* alpha = overlay.picture->rgba.data() + 3;
  std::uint32_t last_key = ColorTable::kEmpty;
  int last_index = -1;
  for (std::size_t i = 0; i < frame.indices.size(); ++i) {
    if (alpha[i * 4] != 0) continue;
    const std::uint32_t key = shown_key(&picture.rgba[i * 4]);
    if (key != last_key) {
      last_index = add(key);
      if (last_index < 0) return quantise_overlaid(picture, *overlay.picture);
      last_key = key;
    }
    frame.indices[i] = std::uint8_t(last_index);
  }
  // The colours under the overlay, with how often each is met.
  std::vector<std::uint32_t> keys(overlay.covered.size());
  std::unordered_map<std::uint32_t, std::uint32_t> counts;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const std::size_t at = std::size_t(overlay.covered[k]) * 4;
    std::array<std::uint8_t, 4> pixel;
    std::copy_n(&picture.rgba[at], 4, pixel.begin());
    blend_pixel(pixel.data(), &overlay.picture->rgba[at]);
    keys[k] = shown_key(pixel.data());
    if (table.find(keys[k]) < 0) ++counts[keys[k]];
  }
  const std::size_t places = kMaxColors - frame.colors.size();
  if (counts.size() > places && places < kLeastOverlayPlaces) return quantise_overlaid(picture, *overlay.picture);
  // They take the places left, the most frequent first; the rest take the nearest colour.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> by_count;
  for (const auto& [key, count] : counts) by_count.emplace_back(count, key);
  std::ranges::sort(by_count, std::greater<>());
  for (std::size_t k = 0; k < std::min(places, by_count.size()); ++k) add(by_count[k].second);
  std::unordered_map<std::uint32_t, int> nearest;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    int index = table.find(keys[k]);
    if (index < 0) {
      auto [at, added] = nearest.try_emplace(keys[k], 0);
      if (added) at->second = nearest_entry(keys[k], frame);
      index = at->second;
    }
    frame.indices[overlay.covered[k]] = std::uint8_t(index);
  }
  return frame;
}

}  // namespace lv_media
