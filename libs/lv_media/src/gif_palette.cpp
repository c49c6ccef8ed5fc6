// The colours of one GIF frame. Most frames of a GIF come back from decoding with the few colours they
// were made of, so they are looked up exactly (lossless, and far cheaper than learning a palette);
// only a frame with more colours is quantised, by libimagequant.

#include <libimagequant.h>

#include <array>
#include <cstring>
#include <memory>

#include "animation_write.hpp"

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

}  // namespace

IndexedFrame index_colors(const Raster& picture) {
  IndexedFrame frame;
  frame.indices.resize(std::size_t(picture.pixel_count()));
  if (index_exactly(picture, frame)) return frame;
  return quantise(picture);
}

}  // namespace lv_media
