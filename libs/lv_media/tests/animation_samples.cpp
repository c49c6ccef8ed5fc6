/*
 * Builds complete GIF, APNG and animated WebP files in memory from small specs, and makes, decodes
 * and samples the pictures that tests compare. Each builder goes through its spec in file order:
 * canvas and looping data first for GIF and APNG, then the frames, while WebP sets its canvas and
 * looping after the frames. A refused library call in a builder throws through must, so a
 * half-made sample is not returned; a failed decode is instead recorded as a test failure and
 * yields an empty animation. APNG frames pass through the engine's PNG encoder, whose compressed
 * data is lifted out and wrapped in animation chunks.
 */
#include "animation_samples.hpp"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <stdexcept>
#include <string_view>

#include "lv_engine/encode.hpp"
#include "png_chunks.hpp"

namespace lv_media_test {
namespace {

// giflib calls this for every piece of output, with the target buffer as its user data. It must
// return the full length, because giflib takes a different count as a write error.
int append_bytes(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

// An exception works in functions that return a value, where the fatal assertions of GoogleTest
// cannot be used, and it ends the test that asked for the sample.
void must(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// The image data of a picture as the engine's PNG encoder writes it.
Bytes image_data(const Raster& picture) {
  auto png = lv_engine::encode::encode(picture, {lv_engine::encode::ExportKind::Png});
  must(png.has_value(), "png encode");
  Bytes data;
  for (std::size_t at = 8; at + 12 <= png->size();) {
    const std::uint32_t length = lv_media::png_chunks::read_32(&(*png)[at]);
    // A PNG may split one compressed stream over several IDAT chunks. Joining their contents gives
    // the whole stream, ready to go into a single IDAT or fdAT.
    if (std::string_view(reinterpret_cast<const char*>(&(*png)[at + 4]), 4) == "IDAT")
      data.insert(data.end(), &(*png)[at + 8], &(*png)[at + 8] + length);
    at += std::size_t(length) + 12;
  }
  return data;
}

}  // namespace

Raster flat(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
  Raster r{width, height, {}};
  // Widening the first factor makes the product size_t, so it is not computed in 32 bits.
  r.rgba.resize(std::size_t(width) * height * 4);
  for (std::size_t i = 0; i < r.rgba.size(); i += 4) std::copy(rgba.begin(), rgba.end(), r.rgba.begin() + long(i));
  return r;
}

// Rows are stored without padding, four bytes to a pixel. x and y must lie inside the picture, as
// nothing here checks them.
std::array<std::uint8_t, 4> pixel(const Raster& picture, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &picture.rgba[(std::size_t(y) * picture.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

lv_media::DecodedAnimation decoded(const std::filesystem::path& path) {
  auto animation = lv_media::decode_animation(path, 1u << 30, std::uint64_t{1} << 32);
  // This does not stop the test, and the animation returned is empty, so a caller should assert
  // the frame count before it indexes a frame.
  if (!animation) ADD_FAILURE() << path << ": " << animation.error().text();
  return animation ? std::move(*animation) : lv_media::DecodedAnimation{};
}

Bytes gif_bytes(const GifSpec& spec) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, append_bytes, &error);
  must(gif != nullptr, "gif open");
  // Selects GIF89a, the version that defines the looping and graphics control extensions written
  // below.
  EGifSetGifVersion(gif, true);
  // There is no global palette, so every frame has to bring its own.
  must(EGifPutScreenDesc(gif, spec.width, spec.height, 8, 0, nullptr) == GIF_OK, "gif screen");
  if (spec.loops >= 0) {
    const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // The count is little-endian: 300 loops become 44 and 1. Zero loops is written too and means
    // forever; a negative count leaves out the extension.
    const GifByteType loops[] = {1, GifByteType(spec.loops & 0xff), GifByteType(spec.loops >> 8)};
    must(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif, sizeof netscape, netscape) == GIF_OK &&
             EGifPutExtensionBlock(gif, sizeof loops, loops) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK,
         "gif loops");
  }
  for (const GifFrameSpec& frame : spec.frames) {
    GraphicsControlBlock control{frame.disposal, false, frame.delay, frame.transparent};
    GifByteType block[4];
    EGifGCBToExtension(&control, block);
    // A graphics control extension applies to the image that follows it, so it has to come before
    // the image descriptor.
    must(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block) == GIF_OK, "gif control");
    // Zero-filled to the largest palette size, because the map below is rounded up to a power of
    // two and reads past the given colours: three colours make a map of four, the last one black.
    std::vector<GifColorType> colors(256);
    for (std::size_t i = 0; i < frame.colors.size(); ++i)
      colors[i] = {frame.colors[i][0], frame.colors[i][1], frame.colors[i][2]};
    ColorMapObject* map = GifMakeMapObject(1 << GifBitSize(int(frame.colors.size())), colors.data());
    must(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, false, map) == GIF_OK, "gif desc");
    // giflib has made its own copy of the map for the image, so this one is released here.
    GifFreeMapObject(map);
    // A copy, because EGifPutLine takes a writable row and masks the indices in place, while the
    // spec is const.
    std::vector<GifPixelType> indices = frame.indices;
    if (indices.empty()) indices.assign(std::size_t(frame.width) * frame.height, 1);
    for (int y = 0; y < frame.height; ++y)
      must(EGifPutLine(gif, &indices[std::size_t(y) * frame.width], frame.width) == GIF_OK, "gif line");
  }
  // Closing writes the trailer byte and frees the handle, so the buffer is a complete GIF only
  // after this.
  must(EGifCloseFile(gif, &error) == GIF_OK, "gif close");
  return out;
}

GifSpec flat_gif(std::uint16_t width, std::uint16_t height, int count, int delay) {
  GifSpec spec{width, height, {}, -1};
  for (int i = 0; i < count; ++i) {
    GifFrameSpec frame;
    frame.width = width;
    frame.height = height;
    // Index 0 stays black and unused, since empty indices mean 1 everywhere. Frame 2 gets 74, 233,
    // 10. Red wraps past 255 from frame 7 on, where 259 becomes 3.
    frame.colors = {{0, 0, 0}, {std::uint8_t(i * 37), std::uint8_t(255 - i * 11), std::uint8_t(i * 5)}};
    frame.delay = delay;
    spec.frames.push_back(frame);
  }
  return spec;
}

Bytes apng_bytes(const ApngSpec& spec) {
  using namespace lv_media::png_chunks;
  Bytes out(std::begin(kSignature), std::end(kSignature));
  Bytes header;
  put_32(header, spec.width);
  put_32(header, spec.height);
  // Eight bits a channel, RGBA, no interlacing. This one header governs every frame, so all the
  // image data must be in that form.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  put_chunk(out, "IHDR", header);
  Bytes control;
  put_32(control, std::uint32_t(spec.frames.size()));
  // Zero plays means that the animation repeats forever.
  put_32(control, 0);
  put_chunk(out, "acTL", control);
  std::uint32_t next = 0;
  // fcTL and fdAT chunks draw from one counter: two frames give fcTL 0, IDAT, fcTL 1, fdAT 2.
  // Numbers in the spec replace the counter by position, so a test can write gaps or repeats; once
  // they run out, the position itself is used.
  auto sequence = [&]() { return next < spec.sequence.size() ? spec.sequence[next++] : next++; };
  if (!spec.default_is_first_frame)
    put_chunk(out, "IDAT", image_data(flat(spec.width, spec.height, {9, 9, 9, 255})));
  for (std::size_t i = 0; i < spec.frames.size(); ++i) {
    const PngFrameSpec& frame = spec.frames[i];
    Bytes fctl;
    put_32(fctl, sequence());
    put_32(fctl, frame.picture.width);
    put_32(fctl, frame.picture.height);
    put_32(fctl, frame.left);
    put_32(fctl, frame.top);
    put_16(fctl, frame.delay_numerator);
    put_16(fctl, frame.delay_denominator);
    fctl.push_back(frame.dispose);
    fctl.push_back(frame.blend);
    put_chunk(out, "fcTL", fctl);
    const Bytes data = image_data(frame.picture);
    if (i == 0 && spec.default_is_first_frame) {
      put_chunk(out, "IDAT", data);
    } else {
      Bytes seq;
      put_32(seq, sequence());
      // An fdAT chunk is the same compressed data as an IDAT with a sequence number in front.
      put_chunk(out, "fdAT", seq, data);
    }
  }
  put_chunk(out, "IEND", Bytes{});
  return out;
}

Bytes webp_bytes(std::uint32_t width, std::uint32_t height, const std::vector<WebpFrameSpec>& frames, int loops) {
  WebPMux* mux = WebPMuxNew();
  for (const WebpFrameSpec& frame : frames) {
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(frame.picture.rgba.data(), int(frame.picture.width),
                                                    int(frame.picture.height), int(frame.picture.width) * 4, &encoded);
    must(size > 0, "webp encode");
    WebPMuxFrameInfo info{};
    info.bitstream = {encoded, size};
    info.x_offset = frame.left;
    info.y_offset = frame.top;
    info.duration = frame.duration_ms;
    info.id = WEBP_CHUNK_ANMF;
    info.dispose_method = WEBP_MUX_DISPOSE_NONE;
    // Without blending, a transparent pixel replaces what the canvas held instead of letting the
    // previous frame show through.
    info.blend_method = WEBP_MUX_NO_BLEND;
    // The last argument makes the muxer copy the bitstream, which is why the encoder's buffer can
    // be freed right after.
    must(WebPMuxPushFrame(mux, &info, 1) == WEBP_MUX_OK, "webp frame");
    WebPFree(encoded);
  }
  must(WebPMuxSetCanvasSize(mux, int(width), int(height)) == WEBP_MUX_OK, "webp canvas");
  const WebPMuxAnimParams params{0, loops};
  must(WebPMuxSetAnimationParams(mux, &params) == WEBP_MUX_OK, "webp params");
  WebPData assembled;
  WebPDataInit(&assembled);
  must(WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK, "webp assemble");
  // The bytes are copied out before the assembled buffer is cleared, as libwebp owns that memory.
  Bytes out(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  WebPMuxDelete(mux);
  return out;
}

}  // namespace lv_media_test
