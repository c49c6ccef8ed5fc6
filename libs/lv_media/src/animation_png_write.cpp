// APNG frames: each frame is encoded by the engine's PNG encoder (straight RGBA, 8 bits) and its image
// data moved into the animation, as the image data of the first frame and as frame data after. The
// frame count in the animation control chunk is written last, once it is known.

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "animation_write.hpp"
#include "lv_engine/encode.hpp"
#include "png_chunks.hpp"

namespace lv_media {
namespace {

using namespace png_chunks;
constexpr std::uint32_t kLargestField = 65'535;

Bytes chunk(std::string_view type, std::span<const std::uint8_t> head, std::span<const std::uint8_t> data = {}) {
  Bytes out;
  out.reserve(12 + head.size() + data.size());
  put_chunk(out, type, head, data);
  return out;
}

// The header and the image data of a whole PNG as the engine wrote it.
struct Encoded {
  Bytes header;
  Bytes data;
};

Encoded take_apart(const Bytes& png) {
  Encoded parts;
  for (std::size_t at = sizeof kSignature; at + 12 <= png.size();) {
    const std::uint32_t length = read_32(&png[at]);
    const std::string_view type(reinterpret_cast<const char*>(&png[at + 4]), 4);
    const std::uint8_t* body = &png[at + 8];
    if (type == "IHDR") parts.header.assign(body, body + length);
    if (type == "IDAT") parts.data.insert(parts.data.end(), body, body + length);
    at += std::size_t(length) + 12;
  }
  return parts;
}

// The delay in seconds as a ratio of two 16-bit fields, from milliseconds as a ratio.
std::pair<std::uint32_t, std::uint32_t> delay_fields(const FrameTiming& timing) {
  std::uint64_t numerator = timing.numerator;
  std::uint64_t denominator = std::uint64_t(timing.denominator) * 1000;
  while (numerator > kLargestField || denominator > kLargestField) {
    numerator = numerator / 2 + numerator % 2;
    denominator = denominator / 2 + denominator % 2;
  }
  return {std::uint32_t(numerator), std::uint32_t(std::max<std::uint64_t>(denominator, 1))};
}

class ApngWriter final : public AnimationWriter {
 public:
  explicit ApngWriter(std::FILE* out) : out_(out) {}

  std::expected<void, EngineError> add(Raster frame, FrameTiming timing) override {
    if (frames_ > 0 && (frame.width != width_ || frame.height != height_)) return std::unexpected(size_changed());
    auto png = lv_engine::encode::encode(frame, {lv_engine::encode::ExportKind::Png});
    if (!png) return std::unexpected(std::move(png.error()));
    Encoded parts = take_apart(*png);
    if (frames_ == 0) {
      width_ = frame.width;
      height_ = frame.height;
      if (auto started = start(parts.header); !started) return started;
    }
    const auto [numerator, denominator] = delay_fields(timing);
    Bytes control;
    put_32(control, sequence_++);
    put_32(control, width_);
    put_32(control, height_);
    put_32(control, 0);
    put_32(control, 0);
    put_16(control, numerator);
    put_16(control, denominator);
    control.push_back(0);  // dispose: none
    control.push_back(0);  // blend: source
    if (auto put = write(chunk("fcTL", control)); !put) return put;
    if (frames_++ == 0) return write(chunk("IDAT", {}, parts.data));
    Bytes sequence;
    put_32(sequence, sequence_++);
    return write(chunk("fdAT", sequence, parts.data));
  }

  std::expected<void, EngineError> finish() override {
    if (frames_ == 0) return std::unexpected(EngineError::decode("no frames"));
    if (auto put = write(chunk("IEND", Bytes{})); !put) return put;
    if (std::fseek(out_, animation_control_at_, SEEK_SET) != 0) return std::unexpected(write_failure());
    return write(animation_control(frames_));
  }

 private:
  static Bytes animation_control(std::uint32_t frames) {
    Bytes control;
    put_32(control, frames);
    put_32(control, 0);  // plays: forever
    return chunk("acTL", control);
  }

  std::expected<void, EngineError> start(const Bytes& header) {
    if (auto put = write({std::begin(kSignature), std::end(kSignature)}); !put) return put;
    if (auto put = write(chunk("IHDR", header)); !put) return put;
    animation_control_at_ = std::ftell(out_);
    return write(animation_control(0));
  }

  static EngineError write_failure() { return EngineError::io(lv_base::IoError::from_errno(errno)); }

  std::expected<void, EngineError> write(const Bytes& bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) return std::unexpected(write_failure());
    return {};
  }

  std::FILE* out_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t frames_ = 0;
  std::uint32_t sequence_ = 0;
  long animation_control_at_ = 0;
};

}  // namespace

std::unique_ptr<AnimationWriter> apng_writer(std::FILE* out) { return std::make_unique<ApngWriter>(out); }

}  // namespace lv_media
