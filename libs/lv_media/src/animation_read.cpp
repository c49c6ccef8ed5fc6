/*
 * Finds which animation format a file has and passes its frames to a sink through the reader for
 * that format. The caller's check of the plan is wrapped in one that applies the common limits
 * first, so a plan that reaches the caller has already met them.
 */
#include "animation_read.hpp"

#include "lv_media/animation.hpp"
#include "lv_media/media_probe.hpp"

namespace lv_media {

EngineError not_an_animation() { return EngineError::unsupported("not an animated GIF, PNG or WebP"); }
EngineError too_many_frames() { return EngineError::decode("more than 100000 frames"); }

// A file that cannot be probed and one of another format both give no value; a PNG is reported
// whether or not it is animated.
std::optional<AnimationFormat> animation_format(const std::filesystem::path& path) {
  const auto probe = probe_media(path);
  if (!probe) return std::nullopt;
  if (probe->format == "gif") return AnimationFormat::gif;
  if (probe->format == "png") return AnimationFormat::png;
  if (probe->format == "webp") return AnimationFormat::webp;
  return std::nullopt;
}
std::expected<void, EngineError> read_frames(AnimationFormat format, const std::filesystem::path& path,
                                             const PlanCheck& plan, const CanvasSink& sink) {
  const PlanCheck bounded = [&](const AnimationPlan& planned) -> std::expected<void, EngineError> {
    const std::uint64_t canvas = std::uint64_t(planned.width) * planned.height;
    if (canvas > kMaxCanvasPixels)
      return std::unexpected(EngineError::too_large(planned.width, planned.height, kMaxCanvasPixels));
    if (planned.frames == 0) return std::unexpected(EngineError::decode("no frames"));
    if (planned.frames > kMaxAnimationFrames) return std::unexpected(too_many_frames());
    // The checks above bound both factors first. At the limit named in the message, a 1920 by 1080
    // canvas passes with 1035 frames and fails with 1036.
    if (canvas * planned.frames > kMaxAnimationPixels)
      return std::unexpected(EngineError::decode("the frames hold more than 2147483648 pixels in all"));
    return plan(planned);
  };
  switch (format) {
    case AnimationFormat::gif: return read_gif_frames(path, bounded, sink);
    case AnimationFormat::png: return read_apng_frames(path, bounded, sink);
    case AnimationFormat::webp: return read_webp_frames(path, bounded, sink);
  }
  return std::unexpected(not_an_animation());
}

}  // namespace lv_media
