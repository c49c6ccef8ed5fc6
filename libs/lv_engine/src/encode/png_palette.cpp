// The palette PNG writer: the picture's own colours when it has at most 256, else a NeuQuant palette
// with Floyd-Steinberg error diffusion; translucent entries first so that the transparency chunk is
// as short as it can be; indices packed at the smallest depth that holds the palette.

#include "encode/png_palette.hpp"

#include <png.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "encode/error_diffusion.hpp"
#include "encode/neuquant.hpp"
#include "encode/png_writer.hpp"
#include "encode/writers.hpp"
#include "lv_engine/encode.hpp"

namespace lv_engine::encode {
namespace {

constexpr int kMaxCompression = 9;
constexpr std::size_t kMaxExactColors = 256;

using Color = std::uint32_t;  // the four RGBA bytes as they lie in memory

Color load(const std::uint8_t* p) {
  Color c;
  std::memcpy(&c, p, 4);
  return c;
}
Rgba bytes_of(Color c) {
  Rgba out;
  std::memcpy(out.data(), &c, 4);
  return out;
}

// Every fully transparent pixel becomes (0, 0, 0, 0): they all look the same and must share one entry.
std::vector<std::uint8_t> normalized(const Raster& picture) {
  std::vector<std::uint8_t> rgba = picture.rgba;
  for (std::size_t i = 0; i < rgba.size(); i += 4)
    if (rgba[i + 3] == 0) std::memset(&rgba[i], 0, 4);
  return rgba;
}

struct IndexedPicture {
  std::vector<Rgba> palette;
  std::vector<std::uint8_t> indices;  // one per pixel
};

// The distinct colours in order of first appearance, or none once there are more than 256.
std::optional<std::vector<Color>> exact_colors(std::span<const std::uint8_t> rgba,
                                               std::unordered_map<Color, std::uint8_t>& position) {
  std::vector<Color> colors;
  Color last = 0;
  bool have_last = false;
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const Color c = load(&rgba[i]);
    if (have_last && c == last) continue;
    last = c, have_last = true;
    if (position.contains(c)) continue;
    if (colors.size() == kMaxExactColors) return std::nullopt;
    position.emplace(c, std::uint8_t(colors.size()));
    colors.push_back(c);
  }
  return colors;
}

IndexedPicture index_exactly(const Raster& picture, std::span<const std::uint8_t> rgba,
                             std::vector<Color> colors,
                             const std::unordered_map<Color, std::uint8_t>& position) {
  IndexedPicture out;
  for (Color c : colors) out.palette.push_back(bytes_of(c));
  out.indices.resize(picture.pixel_count());
  const std::size_t width = picture.width;
  tbb::parallel_for(std::uint32_t{0}, picture.height, [&](std::uint32_t y) {
    const std::uint8_t* row = rgba.data() + y * width * 4;
    std::uint8_t* indices = out.indices.data() + y * width;
    Color last = 0;
    std::uint8_t last_index = 0;
    bool have_last = false;
    for (std::size_t x = 0; x < width; ++x) {
      const Color c = load(row + x * 4);
      if (!have_last || c != last) last = c, last_index = position.at(c), have_last = true;
      indices[x] = last_index;
    }
  });
  return out;
}

// Remembers the nearest entry of recently seen colours: flat areas, where the error settles, ask for
// the same few colours again and again. Direct-mapped; a slot keeps the last colour that landed in it.
class NearestCache {
 public:
  explicit NearestCache(const NeuQuant& quantiser) : quantiser_(quantiser) {}

  std::uint8_t nearest(const Rgba& color) {
    Color key;
    std::memcpy(&key, color.data(), 4);
    const std::size_t slot = (key * 2654435761u) >> (32 - kSlotBits);
    if (!filled_[slot] || keys_[slot] != key)
      keys_[slot] = key, values_[slot] = quantiser_.nearest(color), filled_[slot] = true;
    return values_[slot];
  }

 private:
  static constexpr int kSlotBits = 12;
  const NeuQuant& quantiser_;
  std::array<Color, 1 << kSlotBits> keys_{};
  std::array<std::uint8_t, 1 << kSlotBits> values_{};
  std::array<bool, 1 << kSlotBits> filled_{};
};

IndexedPicture index_dithered(const Raster& picture, std::span<const std::uint8_t> rgba,
                              int quantiser_sampling) {
  const NeuQuant quantiser(rgba, quantiser_sampling);
  IndexedPicture out;
  out.palette.assign(quantiser.palette().begin(), quantiser.palette().end());
  NearestCache cache(quantiser);
  out.indices = diffuse_error(rgba, picture.width, picture.height, out.palette,
                              [&](const Rgba& color) { return cache.nearest(color); });
  return out;
}

// Entries with alpha below 255 first, each group in its previous order; indices follow their entries.
void translucent_first(IndexedPicture& picture) {
  std::vector<std::uint8_t> order(picture.palette.size());
  std::iota(order.begin(), order.end(), std::uint8_t{0});
  std::stable_partition(order.begin(), order.end(),
                        [&](std::uint8_t i) { return picture.palette[i][3] != 255; });
  std::array<std::uint8_t, 256> new_position{};
  std::vector<Rgba> palette;
  for (std::size_t i = 0; i < order.size(); ++i) {
    new_position[order[i]] = std::uint8_t(i);
    palette.push_back(picture.palette[order[i]]);
  }
  picture.palette = std::move(palette);
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, picture.indices.size(), 1 << 16),
                    [&](const auto& range) {
                      for (std::size_t i = range.begin(); i != range.end(); ++i)
                        picture.indices[i] = new_position[picture.indices[i]];
                    });
}

std::vector<std::uint8_t> packed_rows(const IndexedPicture& picture, std::uint32_t width,
                                      std::uint32_t height, int depth, std::size_t stride) {
  std::vector<std::uint8_t> rows(stride * height, 0);
  tbb::parallel_for(std::uint32_t{0}, height, [&](std::uint32_t y) {
    const std::uint8_t* indices = picture.indices.data() + std::size_t{y} * width;
    std::uint8_t* row = rows.data() + y * stride;
    if (depth == 8) {
      std::memcpy(row, indices, width);
      return;
    }
    const int per_byte = 8 / depth;
    for (std::size_t x = 0; x < width; ++x)
      row[x / per_byte] |= std::uint8_t(indices[x] << ((per_byte - 1 - int(x % per_byte)) * depth));
  });
  return rows;
}

// Bits per index: the smallest PNG depth that holds every entry.
int palette_bit_depth(std::size_t entries) {
  if (entries <= 2) return 1;
  if (entries <= 4) return 2;
  if (entries <= 16) return 4;
  return 8;
}

}  // namespace

int quantiser_sampling_factor(std::uint64_t pixel_count) {
  if (pixel_count < 1'000'000) return 1;
  return int(std::min<std::uint64_t>(pixel_count / 1'000'000, 30));
}

Written write_png_palette(const Raster& picture, int quantiser_sampling) {
  if (picture.rgba.size() != picture.pixel_count() * 4)
    return std::unexpected(EngineError::encode("raster size mismatch"));
  const std::vector<std::uint8_t> rgba = normalized(picture);

  std::unordered_map<Color, std::uint8_t> position;
  auto colors = exact_colors(rgba, position);
  IndexedPicture indexed =
      colors ? index_exactly(picture, rgba, std::move(*colors), position)
             : index_dithered(picture, rgba, quantiser_sampling);
  translucent_first(indexed);

  const int depth = palette_bit_depth(indexed.palette.size());
  const std::size_t stride = (std::size_t{picture.width} * depth + 7) / 8;
  const std::vector<std::uint8_t> rows = packed_rows(indexed, picture.width, picture.height, depth, stride);

  std::vector<std::uint8_t> palette_rgb, transparency;
  for (const Rgba& entry : indexed.palette) {
    palette_rgb.insert(palette_rgb.end(), entry.begin(), entry.begin() + 3);
    if (entry[3] != 255) transparency.push_back(entry[3]);  // these entries all lead the palette
  }
  const PngLayout layout{.width = picture.width,
                         .height = picture.height,
                         .bit_depth = depth,
                         .color_type = PNG_COLOR_TYPE_PALETTE,
                         .compression_level = kMaxCompression,
                         .palette_rgb = palette_rgb,
                         .transparency = transparency};
  auto bytes = write_png(layout, rows, stride);
  if (!bytes) return std::unexpected(EngineError::encode("png: " + bytes.error()));
  return std::move(*bytes);
}

}  // namespace lv_engine::encode
