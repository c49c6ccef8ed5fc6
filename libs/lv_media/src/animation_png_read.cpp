// APNG frames: the chunks are taken apart here and each frame's image data is given to the engine's
// PNG reader as a PNG of its own (the file's header with the frame's size, its palette and
// transparency chunks), then composed on the canvas by the frame's blend and dispose operations. A
// first pass over the chunks, reading none of the image data, checks the canvas and counts the frames.

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "animation_read.hpp"
#include "lv_media/animation.hpp"
#include "lv_engine/png_read.hpp"
#include "png_chunks.hpp"
#include "source_reader.hpp"

namespace lv_media {
namespace {

using namespace png_chunks;
// PNG limits a chunk's length to 31 bits.
constexpr std::uint32_t kLargestChunk = 0x7fffffff;

EngineError png_error(std::string_view what) { return EngineError::decode("png: " + std::string(what)); }

// The length counts the data alone; the CRC takes 4 bytes more, which every skip has to add.
struct Chunk {
  std::uint32_t length = 0;
  std::string type;
};

// Reads the next chunk's length and type; the data and its CRC follow in the reader.
std::expected<Chunk, EngineError> next_chunk(SourceReader& reader) {
  std::array<std::uint8_t, 8> head{};
  if (reader.read(head) != head.size()) {
    // A short read is either an I/O failure, passed on as such, or simply the end of the data.
    if (reader.failure()) return std::unexpected(EngineError::io(*reader.failure()));
    return std::unexpected(png_error("the file ends early"));
  }
  Chunk chunk{read_32(head.data()), std::string(head.begin() + 4, head.end())};
  if (chunk.length > kLargestChunk) return std::unexpected(png_error("invalid chunk length"));
  return chunk;
}

std::expected<void, EngineError> read_exactly(SourceReader& reader, std::span<std::uint8_t> into) {
  if (reader.read(into) == into.size()) return {};
  if (reader.failure()) return std::unexpected(EngineError::io(*reader.failure()));
  return std::unexpected(png_error("the file ends early"));
}

std::expected<void, EngineError> pass_over(SourceReader& reader, std::uint64_t count) {
  if (reader.skip(count)) return {};
  return std::unexpected(png_error("the file ends early"));
}

std::expected<void, EngineError> check_signature(SourceReader& reader) {
  // Rewinding here lets both passes run over the same reader, wherever the pass before stopped.
  reader.rewind();
  std::array<std::uint8_t, 8> signature{};
  if (reader.read(signature) != signature.size() || std::memcmp(signature.data(), kSignature, 8) != 0)
    return std::unexpected(png_error("not a PNG file"));
  return {};
}

// The chunks the first pass needs whole.
struct Layout {
  AnimationPlan plan;
  Bytes header;  // IHDR data
  bool animated = false;
};

std::expected<Layout, EngineError> plan_png(SourceReader& reader) {
  if (auto ok = check_signature(reader); !ok) return std::unexpected(std::move(ok.error()));
  Layout layout;
  for (;;) {
    auto chunk = next_chunk(reader);
    if (!chunk) return std::unexpected(std::move(chunk.error()));
    if (chunk->type == "IEND") break;
    // An IHDR of another length is skipped like an unknown chunk, which leaves the header empty
    // and ends in the error after the loop.
    if (chunk->type == "IHDR" && chunk->length == 13) {
      layout.header.resize(13);
      if (auto ok = read_exactly(reader, layout.header); !ok) return std::unexpected(std::move(ok.error()));
      layout.plan.width = read_32(layout.header.data());
      layout.plan.height = read_32(layout.header.data() + 4);
      // The data has been read, so the skip at the end of the loop must cover only the CRC.
      chunk->length = 0;
    } else if (chunk->type == "acTL" && chunk->length == 8) {
      std::array<std::uint8_t, 8> control{};
      if (auto ok = read_exactly(reader, control); !ok) return std::unexpected(std::move(ok.error()));
      layout.plan.loops = read_32(control.data() + 4);
      layout.animated = true;
      chunk->length = 0;
    } else if (chunk->type == "fcTL" && ++layout.plan.frames > kMaxAnimationFrames) {
      return std::unexpected(too_many_frames());
    }
    if (auto ok = pass_over(reader, std::uint64_t(chunk->length) + 4); !ok) return std::unexpected(std::move(ok.error()));
  }
  if (layout.header.empty()) return std::unexpected(png_error("no image header"));
  return layout;
}

struct FrameRegion {
  std::uint32_t width = 0, height = 0, left = 0, top = 0;
  std::uint16_t delay_numerator = 0, delay_denominator = 0;
  std::uint8_t dispose = 0, blend = 0;
};

constexpr std::uint8_t kDisposeBackground = 1, kDisposePrevious = 2;
constexpr std::uint8_t kBlendOver = 1;

// One frame's PNG: the file's header with the frame's size, the chunks every frame shares, its data.
std::expected<lv_engine::Raster, EngineError> decode_frame(const Layout& layout, const Bytes& shared_chunks,
                                                           const FrameRegion& frame, const Bytes& data) {
  // The result is signature, IHDR, shared chunks, one IDAT and IEND. The header must hold 13
  // bytes, which plan_png makes sure of before it returns a layout.
  Bytes png(std::begin(kSignature), std::end(kSignature));
  Bytes header = layout.header;
  // Only the first 8 bytes change, to the frame's size in big-endian order: a width of 300 becomes
  // 0, 0, 1, 44. Bit depth, colour type and the rest stay as the file has them, since they hold
  // for every frame.
  header[0] = std::uint8_t(frame.width >> 24), header[1] = std::uint8_t(frame.width >> 16);
  header[2] = std::uint8_t(frame.width >> 8), header[3] = std::uint8_t(frame.width);
  header[4] = std::uint8_t(frame.height >> 24), header[5] = std::uint8_t(frame.height >> 16);
  header[6] = std::uint8_t(frame.height >> 8), header[7] = std::uint8_t(frame.height);
  put_chunk(png, "IHDR", header);
  // The palette and transparency have to stand before the image data.
  png.insert(png.end(), shared_chunks.begin(), shared_chunks.end());
  put_chunk(png, "IDAT", data);
  put_chunk(png, "IEND", Bytes{});
  auto reader = lv_engine::PngReader::open(png);
  if (!reader) return std::unexpected(std::move(reader.error()));
  return reader->read_pixels();
}

// Nothing is clipped here: the region must lie inside the canvas, as read_frame_region checks, and
// the picture must have the frame's size, which decode_frame writes into its header.
void blend_onto(lv_engine::Raster& canvas, const lv_engine::Raster& picture, const FrameRegion& frame) {
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    const std::uint8_t* in = picture.rgba.data() + std::size_t(y) * picture.width * 4;
    std::uint8_t* out = canvas.rgba.data() + (std::size_t(frame.top + y) * canvas.width + frame.left) * 4;
    // Without blending the pixels replace the canvas, alpha included, so a transparent pixel makes
    // a hole.
    if (frame.blend != kBlendOver) {
      std::memcpy(out, in, std::size_t(frame.width) * 4);
      continue;
    }
    for (std::uint32_t x = 0; x < frame.width; ++x, in += 4, out += 4) {
      const unsigned a = in[3];
      if (a == 255) {
        std::memcpy(out, in, 4);
      } else if (a != 0) {
        // What shows of the canvas is its alpha scaled by what the new pixel lets through. With a
        // = 128 over an opaque pixel, below is 127 and alpha 255; a colour of 200 over 100 gives
        // (200 * 128 + 100 * 127) / 255 = 150. Alpha is never 0 here because a is at least 1, and
        // never above 255 because below is at most 255 - a.
        const unsigned below = out[3] * (255 - a) / 255;
        const unsigned alpha = a + below;
        for (int c = 0; c < 3; ++c) out[c] = std::uint8_t((in[c] * a + out[c] * below) / alpha);
        out[3] = std::uint8_t(alpha);
      }
    }
  }
}

// Rows are packed at the frame's width, without the canvas's stride, which is the layout
// put_region expects back.
Bytes copy_region(const lv_engine::Raster& canvas, const FrameRegion& frame) {
  Bytes region(std::size_t(frame.width) * frame.height * 4);
  for (std::uint32_t y = 0; y < frame.height; ++y)
    std::memcpy(region.data() + std::size_t(y) * frame.width * 4,
                canvas.rgba.data() + (std::size_t(frame.top + y) * canvas.width + frame.left) * 4,
                std::size_t(frame.width) * 4);
  return region;
}

// A null region clears the area to transparent black.
void put_region(lv_engine::Raster& canvas, const FrameRegion& frame, const std::uint8_t* region) {
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    std::uint8_t* out = canvas.rgba.data() + (std::size_t(frame.top + y) * canvas.width + frame.left) * 4;
    if (region == nullptr)
      std::memset(out, 0, std::size_t(frame.width) * 4);
    else
      std::memcpy(out, region + std::size_t(y) * frame.width * 4, std::size_t(frame.width) * 4);
  }
}

// Takes the frame control data after its sequence number, so the offsets are 4 less than in the
// chunk.
std::expected<FrameRegion, EngineError> read_frame_region(std::span<const std::uint8_t, 22> data,
                                                            const lv_engine::Raster& canvas) {
  FrameRegion frame{read_32(data.data()),      read_32(data.data() + 4),
                     read_32(data.data() + 8),  read_32(data.data() + 12),
                     read_16(data.data() + 16), read_16(data.data() + 18),
                     data[20],                        data[21]};
  if (frame.width == 0 || frame.height == 0) return std::unexpected(png_error("invalid frame size"));
  // The offset is compared first so that the subtraction cannot wrap. Adding offset and size
  // instead could: an offset of 4294967295 plus a width of 2 is 1 in 32 bits and would pass.
  if (frame.left > canvas.width || frame.width > canvas.width - frame.left || frame.top > canvas.height ||
      frame.height > canvas.height - frame.top)
    return std::unexpected(png_error("a frame lies outside the canvas"));
  return frame;
}

// The delay in milliseconds as a ratio in lowest terms; a denominator of 0 means hundredths.
FrameTiming timing_of(const FrameRegion& frame) {
  // The file gives seconds, hence the factor of 1000; the largest product, 65535000, fits 32 bits.
  // A delay of 1/30 becomes 1000/30 and then 100/3, and 5 with a denominator of 0 becomes
  // 5000/100, or 50/1.
  const std::uint32_t numerator = 1000 * std::uint32_t(frame.delay_numerator);
  const std::uint32_t denominator = frame.delay_denominator == 0 ? 100 : frame.delay_denominator;
  // For a delay of 0 the divisor is the denominator itself, giving 0/1.
  const std::uint32_t divisor = std::max<std::uint32_t>(std::gcd(numerator, denominator), 1);
  return {numerator / divisor, denominator / divisor, 0};
}

// The second pass: frames decoded one at a time, in order.
class FrameWalk {
 public:
  FrameWalk(const Layout& layout, const CanvasSink& sink) : layout_(layout), sink_(sink) {
    canvas_.width = layout.plan.width;
    canvas_.height = layout.plan.height;
    // The canvas starts out transparent, and a frame that covers only part of it leaves the rest
    // so.
    canvas_.rgba.assign(std::size_t(canvas_.pixel_count()) * 4, 0);
  }

  std::expected<void, EngineError> run(SourceReader& reader) {
    if (auto ok = check_signature(reader); !ok) return ok;
    for (;;) {
      auto chunk = next_chunk(reader);
      if (!chunk) return std::unexpected(std::move(chunk.error()));
      // No frame control follows the last frame, so the end of the file is what completes it.
      if (chunk->type == "IEND") return finish_frame();
      auto handled = take(reader, *chunk);
      if (!handled) return handled;
    }
  }

 private:
  // Expects the reader just past the chunk's type, and on success leaves it at the head of the
  // next chunk.
  std::expected<void, EngineError> take(SourceReader& reader, const Chunk& chunk) {
    const bool shared = chunk.type == "PLTE" || chunk.type == "tRNS";
    const bool control = chunk.type == "fcTL";
    // IDAT before the first frame control is a still image that is not part of the animation, and
    // is skipped.
    const bool frame_data = chunk.type == "fdAT" || (chunk.type == "IDAT" && in_frame_);
    if (!shared && !control && !frame_data) return pass_over(reader, std::uint64_t(chunk.length) + 4);
    Bytes data(chunk.length);
    if (auto ok = read_exactly(reader, data); !ok) return ok;
    if (auto ok = pass_over(reader, 4); !ok) return ok;
    if (shared) {
      // Stored as whole chunks, in file order, so decode_frame can insert them unchanged.
      put_chunk(shared_chunks_, chunk.type, data);
      return {};
    }
    // IDAT carries no sequence number, so it has to be dealt with before the check below.
    if (chunk.type == "IDAT") {
      frame_data_.insert(frame_data_.end(), data.begin(), data.end());
      return {};
    }
    // Frame control and frame data share one count from 0: fcTL 0, IDAT, fcTL 1, fdAT 2, fcTL 3.
    // The size is tested first so that the 4 bytes read are there.
    if (data.size() < 4 || read_32(data.data()) != next_sequence_++)
      return std::unexpected(png_error("chunk sequence numbers out of order"));
    if (!control) {
      frame_data_.insert(frame_data_.end(), data.begin() + 4, data.end());
      return {};
    }
    // 4 bytes of sequence number and the 22 that read_frame_region takes.
    if (data.size() != 26) return std::unexpected(png_error("invalid frame control"));
    // The frame before must be composed first, as it still needs frame_ and frame_data_.
    if (auto done = finish_frame(); !done) return done;
    auto frame = read_frame_region(std::span<const std::uint8_t, 22>(data.data() + 4, 22), canvas_);
    if (!frame) return std::unexpected(std::move(frame.error()));
    frame_ = *frame;
    in_frame_ = true;
    return {};
  }

  // Does nothing when no frame is open, as at the first frame control. Otherwise it decodes the
  // gathered data, blends it, hands the canvas to the sink and only then disposes of the frame.
  std::expected<void, EngineError> finish_frame() {
    if (!in_frame_) return {};
    in_frame_ = false;
    auto picture = decode_frame(layout_, shared_chunks_, frame_, frame_data_);
    frame_data_.clear();
    if (!picture) return std::unexpected(std::move(picture.error()));
    // The first frame's "previous" is the cleared canvas.
    const bool restore = frame_.dispose == kDisposePrevious && !first_;
    Bytes before;
    // The copy must be taken before blending overwrites the region.
    if (restore) before = copy_region(canvas_, frame_);
    blend_onto(canvas_, *picture, frame_);
    // The sink sees the canvas with the frame on it, before disposal; an error from it ends the
    // walk.
    if (auto taken = sink_(canvas_, timing_of(frame_)); !taken) return taken;
    if (restore) put_region(canvas_, frame_, before.data());
    else if (frame_.dispose == kDisposeBackground || frame_.dispose == kDisposePrevious) put_region(canvas_, frame_, nullptr);
    first_ = false;
    return {};
  }

  // Layout and sink are held by reference and must outlive the walk.
  const Layout& layout_;
  const CanvasSink& sink_;
  lv_engine::Raster canvas_;
  Bytes shared_chunks_;
  Bytes frame_data_;
  // Holds the open frame's values only while in_frame_ is set.
  FrameRegion frame_;
  std::uint32_t next_sequence_ = 0;
  bool in_frame_ = false;
  bool first_ = true;
};

}  // namespace

std::expected<void, EngineError> read_apng_frames(const std::filesystem::path& path, const PlanCheck& plan,
                                           const CanvasSink& sink) {
  auto reader = SourceReader::open(path);
  if (!reader) return std::unexpected(std::move(reader.error()));
  auto layout = plan_png(*reader);
  if (!layout) return std::unexpected(std::move(layout.error()));
  if (!layout->animated) return std::unexpected(not_an_animation());
  // The caller can refuse the plan here, before the canvas is allocated or a frame decoded.
  if (auto accepted = plan(layout->plan); !accepted) return accepted;
  FrameWalk walk(*layout, sink);
  return walk.run(*reader);
}

}  // namespace lv_media
