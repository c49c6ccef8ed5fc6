// Decoding for playback: each composed frame is reduced, as soon as it is handed out, to the one size
// that keeps every frame within the pixel limit and all of them within the byte limit. The frame
// count is known before the first pixel, so the full-size frames are never all held at once.

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "animation_read.hpp"
#include "lv_engine/shrink.hpp"
#include "lv_media/animation.hpp"

namespace lv_media {
namespace {

constexpr std::uint32_t kShortestDelay = 11;
constexpr std::uint32_t kDelayForShort = 100;
constexpr std::uint32_t kLongestDelay = 60'000;

std::uint32_t delay_of_ratio(std::uint32_t numerator, std::uint32_t denominator) {
  const double d = double(numerator) / double(denominator == 0 ? 1 : denominator);
  if (d < kShortestDelay) return kDelayForShort;
  return std::uint32_t(std::min(std::round(d), double(kLongestDelay)));
}

std::uint32_t delay_between(std::int32_t previous_end, std::int32_t end) {
  const auto d = std::int32_t(std::uint32_t(end) - std::uint32_t(previous_end));
  if (d < std::int32_t(kShortestDelay)) return kDelayForShort;
  return std::min(std::uint32_t(d), kLongestDelay);
}

std::uint64_t at_least_one(std::uint64_t product) { return product == 0 ? 1 : product; }

std::uint32_t scaled_side(std::uint32_t side, double scale) {
  const double scaled = std::round(double(side) * scale);
  const auto held = std::uint32_t(std::clamp(scaled, 0.0, double(std::numeric_limits<std::uint32_t>::max())));
  return std::max<std::uint32_t>(held, 1);
}

// Buffers for the frames still to come, made several at a time side by side: on a first touch, fresh
// memory costs more than the copy into it, and the touches of several buffers go in parallel.
class FrameBuffers {
 public:
  void expect(std::uint64_t frames, std::size_t bytes) {
    left_ = frames;
    bytes_ = bytes;
  }
  std::vector<std::uint8_t> next() {
    if (ready_.empty()) {
      ready_.resize(std::size_t(std::min<std::uint64_t>(std::max<std::uint64_t>(left_, 1), kAtOnce)));
      tbb::parallel_for(std::size_t{0}, ready_.size(), [&](std::size_t i) { ready_[i].resize(bytes_); });
    }
    std::vector<std::uint8_t> buffer = std::move(ready_.back());
    ready_.pop_back();
    if (left_ > 0) --left_;
    return buffer;
  }

 private:
  static constexpr std::uint64_t kAtOnce = 16;
  std::vector<std::vector<std::uint8_t>> ready_;
  std::uint64_t left_ = 0;
  std::size_t bytes_ = 0;
};

}  // namespace

FrameSize stored_frame_size(std::uint32_t width, std::uint32_t height, std::uint64_t frames,
                            std::uint64_t pixel_limit, std::uint64_t byte_limit) {
  const std::uint64_t w = width, h = height;
  const double scale_pixels = std::sqrt(double(pixel_limit) / double(at_least_one(w * h)));
  const double scale_bytes = std::sqrt(double(byte_limit) / double(at_least_one(frames * w * h * 4)));
  const double scale = std::min({1.0, scale_pixels, scale_bytes});
  if (scale >= 1) return {width, height};
  return {scaled_side(width, scale), scaled_side(height, scale)};
}

std::expected<DecodedAnimation, EngineError> decode_animation(const std::filesystem::path& path,
                                                              std::uint64_t pixel_limit,
                                                              std::uint64_t byte_limit) {
  const auto format = animation_format(path);
  if (!format) return std::unexpected(not_an_animation());
  DecodedAnimation animation;
  FrameBuffers buffers;
  std::int32_t previous_end = 0;

  const PlanCheck plan = [&](const AnimationPlan& planned) -> std::expected<void, EngineError> {
    animation.width = planned.width;
    animation.height = planned.height;
    const FrameSize stored = stored_frame_size(planned.width, planned.height, planned.frames, pixel_limit, byte_limit);
    animation.frame_width = stored.width;
    animation.frame_height = stored.height;
    animation.frames.reserve(planned.frames);
    buffers.expect(planned.frames, std::size_t(planned.width) * planned.height * 4);
    animation.delays.reserve(planned.frames);
    return {};
  };
  const CanvasSink keep = [&](const Raster& canvas, FrameTiming timing) -> std::expected<void, EngineError> {
    if (*format == AnimationFormat::webp) {
      animation.delays.push_back(delay_between(previous_end, timing.end_ms));
      previous_end = timing.end_ms;
    } else {
      animation.delays.push_back(delay_of_ratio(timing.numerator, timing.denominator));
    }
    if (canvas.width == animation.frame_width && canvas.height == animation.frame_height) {
      Raster kept{canvas.width, canvas.height, buffers.next()};
      std::memcpy(kept.rgba.data(), canvas.rgba.data(), canvas.rgba.size());
      animation.frames.push_back(std::move(kept));
    } else
      animation.frames.push_back(
          lv_engine::encode::resize_with_alpha(canvas, animation.frame_width, animation.frame_height));
    return {};
  };
  if (auto read = read_frames(*format, path, plan, keep); !read) return std::unexpected(std::move(read.error()));
  if (animation.frames.empty()) return std::unexpected(EngineError::decode("no frames"));
  return animation;
}

}  // namespace lv_media
