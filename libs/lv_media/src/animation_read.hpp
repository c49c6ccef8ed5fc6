#pragma once
// The frame readers shared by decoding and rewriting: each composes every frame of its format onto a
// full canvas (disposal and blending as the format says) and hands it out with the frame's timing as
// the format states it, so that a writer of the same format can give the timing back unchanged.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>

#include "lv_media/video_contract.hpp"

namespace lv_media {

enum class AnimationFormat { gif, png, webp };

// The format of an animation by the media probe; none for anything else.
std::optional<AnimationFormat> animation_format(const std::filesystem::path& path);

// GIF and APNG: the delay as a ratio in milliseconds; WebP: the frame's end time in milliseconds.
struct FrameTiming {
  std::uint32_t numerator = 0;
  std::uint32_t denominator = 1;
  std::int32_t end_ms = 0;
};

// What a reader learns before any pixel is decoded.
struct AnimationPlan {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t frames = 0;
  std::uint32_t loops = 0;  // 0: forever
};

// Answers an error to stop before any pixel is decoded.
using PlanCheck = std::function<std::expected<void, EngineError>(const AnimationPlan&)>;
// Gets the canvas as it stands after each frame; the canvas is the reader's, valid during the call.
using CanvasSink = std::function<std::expected<void, EngineError>(const Raster& canvas, FrameTiming timing)>;

// The limits of animation.hpp are checked here, before `plan` is called; too few frames for an
// animation is unsupported format "not an animated GIF, PNG or WebP".
std::expected<void, EngineError> read_frames(AnimationFormat format, const std::filesystem::path& path,
                                             const PlanCheck& plan, const CanvasSink& sink);

std::expected<void, EngineError> read_gif_frames(const std::filesystem::path& path, const PlanCheck& plan,
                                          const CanvasSink& sink);
std::expected<void, EngineError> read_apng_frames(const std::filesystem::path& path, const PlanCheck& plan,
                                           const CanvasSink& sink);
std::expected<void, EngineError> read_webp_frames(const std::filesystem::path& path, const PlanCheck& plan,
                                           const CanvasSink& sink);

EngineError not_an_animation();
// Decode "more than 100000 frames".
EngineError too_many_frames();

}  // namespace lv_media
