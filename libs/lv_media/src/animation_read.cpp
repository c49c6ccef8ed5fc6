#include "animation_read.hpp"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "lv_base/ascii.hpp"
#include "lv_base/regular_file.hpp"
#include "lv_base/utf8.hpp"
#include "lv_media/animation.hpp"
#include "png_chunks.hpp"

namespace lv_media {
namespace {

constexpr std::size_t kHeadBytes = 65'536;

std::string lower_extension(const std::filesystem::path& path) {
  if (!path.has_filename()) return {};
  std::string extension = path.filename().extension().string();
  if (extension.empty() || !lv_base::utf8::is_valid(extension)) return {};
  extension.erase(0, 1);
  for (char& c : extension) c = lv_base::ascii::to_lower(c);
  return extension;
}

std::vector<std::uint8_t> head_of(const std::filesystem::path& path) {
  auto file = lv_base::RegularFile::open(path);
  if (!file) return {};
  std::vector<std::uint8_t> head(kHeadBytes);
  auto got = file->read_at(0, head);
  head.resize(got ? *got : 0);
  return head;
}

// An animation control chunk before the first image data chunk.
bool png_is_animated(const std::vector<std::uint8_t>& head) {
  if (head.size() < 16) return false;
  for (std::uint64_t at = 8; at + 8 <= head.size();) {
    const char* type = reinterpret_cast<const char*>(head.data() + at + 4);
    if (std::memcmp(type, "acTL", 4) == 0) return true;
    if (std::memcmp(type, "IDAT", 4) == 0) return false;
    at += std::uint64_t(png_chunks::read_32(head.data() + at)) + 12;
  }
  return false;
}

// The animation flag of the extended WebP header.
bool webp_is_animated(const std::vector<std::uint8_t>& head) {
  return head.size() >= 21 && std::memcmp(head.data(), "RIFF", 4) == 0 &&
         std::memcmp(head.data() + 8, "WEBP", 4) == 0 && std::memcmp(head.data() + 12, "VP8X", 4) == 0 &&
         (head[20] & 2) != 0;
}

}  // namespace

EngineError not_an_animation() { return EngineError::unsupported("not an animated GIF, PNG or WebP"); }
EngineError too_many_frames() { return EngineError::decode("more than 100000 frames"); }

std::optional<AnimationFormat> animation_format(const std::filesystem::path& path) {
  const std::string extension = lower_extension(path);
  if (extension == "gif") {
    if (gif_is_animated(path)) return AnimationFormat::gif;
  } else if (extension == "png" || extension == "apng") {
    if (png_is_animated(head_of(path))) return AnimationFormat::png;
  } else if (extension == "webp") {
    if (webp_is_animated(head_of(path))) return AnimationFormat::webp;
  }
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
    if (canvas * planned.frames > kMaxAnimationPixels)
      return std::unexpected(EngineError::decode("the frames hold more than 2147483648 pixels in all"));
    return plan(planned);
  };
  switch (format) {
    case AnimationFormat::gif: return read_gif(path, bounded, sink);
    case AnimationFormat::png: return read_apng(path, bounded, sink);
    case AnimationFormat::webp: return read_webp(path, bounded, sink);
  }
  return std::unexpected(not_an_animation());
}

}  // namespace lv_media
