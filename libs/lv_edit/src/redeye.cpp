#include "lv_edit/redeye.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "byte_rounding.hpp"

namespace lv_edit::redeye {
namespace {

constexpr std::size_t kMaxEyes = 64;
constexpr int kLeastPeak = 64;  // a circle whose reddest pixel is less red than this has no red eye
// Far beyond any picture, yet small enough that squared distances stay finite and the box bounds fit
// an int64.
constexpr double kFar = 1e9;

// Where the work for one circle happens: its bounding square with a margin for the soft edge, cut to
// the picture. Box cells are numbered row by row.
struct Box {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::size_t cells() const { return static_cast<std::size_t>(width * height); }
};

struct Circle {
  double x;
  double y;
  double radius;
  bool contains(std::int64_t column, std::int64_t row) const {
    const double dx = static_cast<double>(column) + 0.5 - x;
    const double dy = static_cast<double>(row) + 0.5 - y;
    return dx * dx + dy * dy <= radius * radius;
  }
};

int redness(const std::uint8_t* p) { return int{p[0]} - std::max(int{p[1]}, int{p[2]}); }

Box box_of(const Circle& c, std::uint32_t width, std::uint32_t height) {
  auto bound = [](double v, std::uint32_t side) {
    return static_cast<std::int64_t>(std::clamp(v, 0.0, static_cast<double>(side)));
  };
  const std::int64_t left = bound(std::floor(c.x - c.radius) - 2, width);
  const std::int64_t right = bound(std::ceil(c.x + c.radius) + 3, width);
  const std::int64_t top = bound(std::floor(c.y - c.radius) - 2, height);
  const std::int64_t bottom = bound(std::ceil(c.y + c.radius) + 3, height);
  return {left, top, std::max<std::int64_t>(right - left, 0), std::max<std::int64_t>(bottom - top, 0)};
}

// The 4-connected patch of `red` cells nearest the circle's centre, as a map of 1 and 0; on equal
// distances the patch met first in row order wins. Empty when no cell is red.
std::vector<float> nearest_patch(const std::vector<bool>& red, const Box& box, const Circle& c) {
  std::vector<std::uint32_t> label(box.cells(), 0);
  std::vector<std::size_t> stack;
  std::uint32_t patches = 0;
  std::uint32_t chosen = 0;
  double chosen_distance = std::numeric_limits<double>::infinity();
  for (std::size_t start = 0; start < label.size(); ++start) {
    if (!red[start] || label[start] != 0) continue;
    const std::uint32_t id = ++patches;
    double distance = std::numeric_limits<double>::infinity();
    label[start] = id;
    stack.push_back(start);
    while (!stack.empty()) {
      const std::size_t cell = stack.back();
      stack.pop_back();
      const auto column = static_cast<std::int64_t>(cell % box.width);
      const auto row = static_cast<std::int64_t>(cell / box.width);
      distance =
          std::min(distance, std::hypot((column + 0.5) + (box.left - c.x), (row + 0.5) + (box.top - c.y)));
      auto visit = [&](std::size_t next) {
        if (red[next] && label[next] == 0) {
          label[next] = id;
          stack.push_back(next);
        }
      };
      if (column > 0) visit(cell - 1);
      if (column + 1 < box.width) visit(cell + 1);
      if (row > 0) visit(cell - box.width);
      if (row + 1 < box.height) visit(cell + box.width);
    }
    if (distance < chosen_distance) {
      chosen = id;
      chosen_distance = distance;
    }
  }
  std::vector<float> map;
  if (chosen == 0) return map;
  map.resize(label.size());
  for (std::size_t i = 0; i < label.size(); ++i) map[i] = label[i] == chosen ? 1.0f : 0.0f;
  return map;
}

// One 3 × 3 pass over the box; neighbours outside the box are left out of `combine`.
template <typename Combine>
std::vector<float> neighbourhood(const std::vector<float>& map, const Box& box, Combine combine) {
  std::vector<float> out(map.size());
  for (std::int64_t row = 0; row < box.height; ++row) {
    for (std::int64_t column = 0; column < box.width; ++column) {
      float acc = combine.start(map[static_cast<std::size_t>(row * box.width + column)]);
      for (std::int64_t r = std::max<std::int64_t>(row - 1, 0); r <= std::min(row + 1, box.height - 1); ++r)
        for (std::int64_t q = std::max<std::int64_t>(column - 1, 0); q <= std::min(column + 1, box.width - 1);
             ++q)
          acc = combine.add(acc, map[static_cast<std::size_t>(r * box.width + q)]);
      out[static_cast<std::size_t>(row * box.width + column)] = combine.finish(acc);
    }
  }
  return out;
}

struct Maximum {
  float start(float self) const { return self; }
  float add(float acc, float v) const { return std::max(acc, v); }
  float finish(float acc) const { return acc; }
};

// Cells outside the box count as 0, so the edge of the box darkens the mean like the edge of a patch.
struct MeanOfNine {
  float start(float) const { return 0.0f; }
  float add(float acc, float v) const { return acc + v; }
  float finish(float acc) const { return acc / 9.0f; }
};

// The weight of each box cell: the patch grown by one cell, then blurred twice, so the correction
// fades out over three cells instead of leaving a hard rim around the pupil.
std::vector<float> feathered(const std::vector<float>& patch, const Box& box) {
  const std::vector<float> grown = neighbourhood(patch, box, Maximum{});
  return neighbourhood(neighbourhood(grown, box, MeanOfNine{}), box, MeanOfNine{});
}

// Corrects one circle on the picture; false when it holds no red eye.
bool fix_eye(RgbaRaster& picture, const RedEye& eye) {
  const Circle c{std::clamp(eye.x, -kFar, kFar), std::clamp(eye.y, -kFar, kFar), std::min(eye.radius, kFar)};
  const Box box = box_of(c, picture.width, picture.height);
  if (box.cells() == 0) return false;
  auto pixel = [&](std::int64_t column, std::int64_t row) {
    return picture.rgba.data() + (static_cast<std::size_t>(box.top + row) * picture.width +
                                  static_cast<std::size_t>(box.left + column)) *
                                     4;
  };
  auto inside = [&](std::int64_t column, std::int64_t row) {
    return c.contains(box.left + column, box.top + row);
  };

  int peak = 0;
  for (std::int64_t row = 0; row < box.height; ++row)
    for (std::int64_t column = 0; column < box.width; ++column)
      if (inside(column, row)) peak = std::max(peak, redness(pixel(column, row)));
  if (peak < kLeastPeak) return false;
  const int threshold = std::max(kLeastPeak, static_cast<int>(static_cast<float>(peak) * 0.5f));

  std::vector<bool> red(box.cells());
  for (std::int64_t row = 0; row < box.height; ++row)
    for (std::int64_t column = 0; column < box.width; ++column)
      red[static_cast<std::size_t>(row * box.width + column)] =
          inside(column, row) && redness(pixel(column, row)) >= threshold;
  const std::vector<float> patch = nearest_patch(red, box, c);
  if (patch.empty()) return false;

  const std::vector<float> weight = feathered(patch, box);
  for (std::int64_t row = 0; row < box.height; ++row) {
    for (std::int64_t column = 0; column < box.width; ++column) {
      const float w = weight[static_cast<std::size_t>(row * box.width + column)];
      if (!(w > 0.0f) || !inside(column, row)) continue;
      std::uint8_t* p = pixel(column, row);
      const float r = p[0];
      const float g = p[1];
      const float b = p[2];
      p[0] = to_byte((g + b) * 0.5f * 0.85f * w + r * (1.0f - w));
      p[1] = to_byte(w * (g * 0.85f) + (1.0f - w) * g);
      p[2] = to_byte(w * (b * 0.85f) + (1.0f - w) * b);
    }
  }
  return true;
}

bool sound(const RedEye& eye) {
  return std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.radius) && eye.radius > 0;
}

}  // namespace

EditResult red_eye(const RgbaRaster& picture, std::span<const RedEye> eyes, std::uint64_t limit,
                   const EditContext& context) {
  if (auto fits = check_pixel_limit(picture.width, picture.height, limit); !fits)
    return std::unexpected(fits.error());
  if (eyes.size() > kMaxEyes) {
    return std::unexpected(EditError::invalid(
        fmt::format("at most {} red-eye circles per edit (got {})", kMaxEyes, eyes.size())));
  }
  if (!std::all_of(eyes.begin(), eyes.end(), sound))
    return std::unexpected(
        EditError::invalid("red-eye circles need finite coordinates and a positive radius"));

  RgbaRaster out = picture;
  std::size_t not_found = 0;
  for (const RedEye& eye : eyes) {
    if (context.cancelled()) return std::unexpected(EditError::cancelled());
    if (!fix_eye(out, eye)) ++not_found;
  }
  std::vector<std::string> notes;
  if (not_found == eyes.size()) {
    notes.emplace_back("no red-eye found");
  } else if (not_found > 0) {
    notes.push_back(fmt::format("no red-eye found in {} of {} circles", not_found, eyes.size()));
  }
  return EditOutput{std::move(out), std::move(notes)};
}

}  // namespace lv_edit::redeye
