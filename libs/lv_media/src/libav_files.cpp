/*
 * Wraps FFmpeg's calls so that the rest of the back end gets owned objects and two kinds of
 * failure: a declined job, which another back end may still try, and a final one. Movies enter
 * through open_movie, which checks frame sizes before and after probing the streams. Pixels cross
 * between AVFrames and the tightly packed Raster through a scaler made by pixel_converter, either
 * straight into the picture's memory or by way of a padded spare frame. An Output is used in a
 * fixed order: create, add streams, start, write, finish.
 */
#include "libav_files.hpp"

#include <cstring>

#include <algorithm>
#include <cmath>
#include <mutex>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "extension.hpp"

namespace lv_media::libav {

// Defined here because the header only forward-declares SwsContext; the swscale header is included
// in this file.
void ScalerFreer::operator()(SwsContext* scaler) const { sws_freeContext(scaler); }

// A palette counts as RGB because its entries are RGB colours. A format FFmpeg has no description
// for gives false.
bool is_rgb(AVPixelFormat format) {
  const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(format);
  return described != nullptr && (described->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) != 0;
}

Scaler pixel_converter(int width, int height, AVPixelFormat from, AVPixelFormat to, int colorspace,
                       bool full_range) {
  Scaler scaler(sws_alloc_context());
  if (!scaler) return nullptr;
  SwsContext* c = scaler.get();
  // The context is set up through options because the thread count has to be known before
  // sws_init_context; 0 lets the library choose it. Source and destination sizes are equal, so
  // nothing is resampled except chroma planes of a different density.
  const bool set = av_opt_set_int(c, "srcw", width, 0) >= 0 && av_opt_set_int(c, "srch", height, 0) >= 0 &&
                   av_opt_set_int(c, "dstw", width, 0) >= 0 && av_opt_set_int(c, "dsth", height, 0) >= 0 &&
                   av_opt_set_pixel_fmt(c, "src_format", from, 0) >= 0 &&
                   av_opt_set_pixel_fmt(c, "dst_format", to, 0) >= 0 &&
                   av_opt_set_int(c, "sws_flags", SWS_BILINEAR, 0) >= 0 &&
                   av_opt_set_int(c, "threads", 0, 0) >= 0;
  if (!set || sws_init_context(c, nullptr, nullptr) < 0) return nullptr;
  // The same coefficients go to both sides, so a YUV to YUV job keeps its matrix and range and
  // changes only the layout. Brightness 0 with contrast and saturation at 1 << 16, which is 1.0 in
  // 16.16 fixed point, leaves the values unadjusted.
  const int* matrix = sws_getCoefficients(colorspace);
  const bool from_rgb = is_rgb(from), to_rgb = is_rgb(to);
  // RGB is always full range; a YUV side takes the movie's own range.
  sws_setColorspaceDetails(c, matrix, from_rgb ? 1 : full_range, matrix, to_rgb ? 1 : full_range, 0,
                           1 << 16, 1 << 16);
  return scaler;
}

std::expected<void, Fail> convert_pixels(SwsContext& scaler, const AVFrame& from, AVFrame& to) {
  // The library takes the destination first, the reverse of this function's order.
  if (int code = sws_scale_frame(&scaler, &to, &from); code < 0)
    return std::unexpected(Fail::declined("pixel conversion: " + error_text(code)));
  return {};
}

namespace {

// A frame over the pixels of `picture`, which must outlive it and stay where they are.
Frame frame_over(const Raster& picture) {
  Frame frame = new_frame();
  if (!frame) return frame;
  // The buffer only borrows the pixels: freeing it leaves them to the picture.
  auto* pixels = const_cast<std::uint8_t*>(picture.rgba.data());
  frame->buf[0] = av_buffer_create(
      pixels, picture.rgba.size(), [](void*, std::uint8_t*) {}, nullptr, 0);
  // Without a buffer of its own in buf[0], sws_scale_frame would allocate fresh memory for a
  // destination, and the result would never reach the picture.
  if (frame->buf[0] == nullptr) return nullptr;
  frame->data[0] = pixels;
  frame->linesize[0] = int(picture.width * 4);
  frame->width = int(picture.width);
  frame->height = int(picture.height);
  frame->format = AV_PIX_FMT_RGBA;
  return frame;
}

// 864 is 54 blocks of 16 and converts in place; 1080 leaves 8 pixels over and takes the padded
// way.
bool whole_blocks(std::uint32_t width) { return width % 16 == 0; }

// `spare` as an RGBA frame of the picture's size with padded rows, made anew only for a new size.
std::expected<AVFrame*, Fail> padded_for(const Raster& picture, Frame& spare) {
  if (!spare || spare->width != int(picture.width) || spare->height != int(picture.height)) {
    spare = new_frame();
    if (!spare) return std::unexpected(Fail::declined("out of memory"));
    spare->format = AV_PIX_FMT_RGBA;
    spare->width = int(picture.width);
    spare->height = int(picture.height);
    if (av_frame_get_buffer(spare.get(), 64) < 0) {
      // Dropping the frame matters: it already carries the new size, so the next call would take
      // it for a ready one although it has no pixels.
      spare.reset();
      return std::unexpected(Fail::declined("out of memory"));
    }
  }
  return spare.get();
}

}  // namespace

// The picture must already have its size and its width * height * 4 bytes; nothing here allocates
// them. In the padded case rows are copied one at a time, since the frame's linesize can be longer
// than the picture's row: at width 1080 a row holds 4320 bytes, which is not a multiple of 64.
std::expected<void, Fail> convert_to_picture(SwsContext& scaler, const AVFrame& from, Raster& picture,
                                             Frame& spare) {
  if (whole_blocks(picture.width)) {
    Frame target = frame_over(picture);
    if (!target) return std::unexpected(Fail::declined("out of memory"));
    return convert_pixels(scaler, from, *target);
  }
  auto padded = padded_for(picture, spare);
  if (!padded) return std::unexpected(std::move(padded.error()));
  if (auto converted = convert_pixels(scaler, from, **padded); !converted) return converted;
  const std::size_t row = std::size_t(picture.width) * 4;
  for (std::uint32_t y = 0; y < picture.height; ++y)
    std::memcpy(picture.rgba.data() + y * row, (*padded)->data[0] + std::size_t(y) * (*padded)->linesize[0], row);
  return {};
}

// The mirror of convert_to_picture: here the rows are copied into the padded frame first and
// converted afterwards. In the direct case the picture is only read, although frame_over casts its
// const away.
std::expected<void, Fail> convert_from_picture(SwsContext& scaler, const Raster& picture, AVFrame& to,
                                               Frame& spare) {
  if (whole_blocks(picture.width)) {
    Frame source = frame_over(picture);
    if (!source) return std::unexpected(Fail::declined("out of memory"));
    return convert_pixels(scaler, *source, to);
  }
  auto padded = padded_for(picture, spare);
  if (!padded) return std::unexpected(std::move(padded.error()));
  const std::size_t row = std::size_t(picture.width) * 4;
  for (std::uint32_t y = 0; y < picture.height; ++y)
    std::memcpy((*padded)->data[0] + std::size_t(y) * (*padded)->linesize[0], picture.rgba.data() + y * row, row);
  return convert_pixels(scaler, **padded, to);
}

Packet new_packet() { return Packet(av_packet_alloc()); }
Frame new_frame() { return Frame(av_frame_alloc()); }

std::string error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

std::expected<void, Fail> frame_fits(std::uint32_t width, std::uint32_t height) {
  // The product is taken in 64 bits; in 32 bits, 65536 x 65536 would wrap to 0 and pass. The limit
  // itself, 33,177,600 pixels, still fits, in any shape.
  if (std::uint64_t{width} * height <= max_frame_pixels) return {};
  return std::unexpected(Fail::final_error(EngineError::too_large(width, height, max_frame_pixels)));
}

std::expected<Movie, Fail> open_movie(const std::filesystem::path& source) {
  // The libraries would report every encoder's statistics on standard error; their failures come
  // back as codes, and only their errors are worth a line of their own.
  static std::once_flag quiet;
  // The log level is global to the process, so it is set once, however many threads open movies.
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
  AVFormatContext* opened = nullptr;
  if (int code = avformat_open_input(&opened, source.c_str(), nullptr, nullptr); code < 0)
    return std::unexpected(Fail::declined(error_text(code)));
  // Ownership starts only after success; on failure avformat_open_input leaves nothing to close.
  Input input(opened);
  // Reading the stream facts decodes a frame: a size the container states is checked before that.
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    // Every video stream is checked, not just the one chosen later, since probing may decode any
    // of them. A negative size counts as 0 and passes.
    const AVCodecParameters& stated = *input->streams[i]->codecpar;
    if (stated.codec_type != AVMEDIA_TYPE_VIDEO) continue;
    if (auto held =
            frame_fits(std::uint32_t(std::max(stated.width, 0)), std::uint32_t(std::max(stated.height, 0)));
        !held)
      return std::unexpected(std::move(held.error()));
  }
  if (int code = avformat_find_stream_info(input.get(), nullptr); code < 0)
    return std::unexpected(Fail::declined(error_text(code)));
  const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return std::unexpected(Fail::declined("no video track"));
  AVStream* video = input->streams[index];
  // Checked again because probing can fill in or correct a size the container did not state.
  if (auto held = frame_fits(std::uint32_t(std::max(video->codecpar->width, 0)),
                             std::uint32_t(std::max(video->codecpar->height, 0)));
      !held)
    return std::unexpected(std::move(held.error()));
  // The stream belongs to the format context on the heap, so the pointer stays valid when the
  // Movie is moved.
  return Movie{std::move(input), video};
}

int clockwise_turn(const AVStream& stream) {
  const std::uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
  if (matrix == nullptr) return 0;
  // FFmpeg reports the angle counter-clockwise, and NaN for a matrix it cannot resolve, which is
  // taken as no turn.
  const double counter_clockwise = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
  if (!std::isfinite(counter_clockwise)) return 0;
  const int quarter = int(std::lround(-counter_clockwise / 90.0));
  // Other angles have been rounded to the nearest quarter. Adding 4 brings a negative remainder
  // into range: a reported 90 gives quarter -1, then 3, so 270 clockwise; a reported -90 gives 1,
  // so 90.
  return ((quarter % 4) + 4) % 4 * 90;
}

const char* movie_muxer(const std::filesystem::path& destination) {
  const std::string extension = lower_extension(destination);
  if (extension == "mp4") return "mp4";
  if (extension == "m4v") return "ipod";
  if (extension == "mov") return "mov";
  return nullptr;
}

std::expected<Output, Fail> Output::create(const std::filesystem::path& path, const char* muxer) {
  AVFormatContext* context = nullptr;
  if (int code = avformat_alloc_output_context2(&context, nullptr, muxer, path.c_str()); code < 0)
    return std::unexpected(Fail::declined("container: " + error_text(code)));
  // Owned before the file is opened, so that a failure to open it still frees the context.
  Output output(context);
  if (int code = avio_open(&context->pb, path.c_str(), AVIO_FLAG_WRITE); code < 0)
    return std::unexpected(
        Fail::final_error(EngineError::encode("cannot write the video: " + error_text(code))));
  return output;
}

// Closes the file without writing a trailer. A moved-from Output has no context, and after finish
// the pb is already null, which avio_closep accepts.
Output::~Output() {
  if (context_ == nullptr) return;
  avio_closep(&context_->pb);
  avformat_free_context(context_);
}

// Streams have to be added before start writes the header. The returned stream is owned by the
// context and lives as long as it does.
std::expected<AVStream*, Fail> Output::copy_stream(const AVStream& from) {
  // Only a clear yes (1) is accepted; the query can also answer that it does not know, which is
  // declined too.
  if (avformat_query_codec(context_->oformat, from.codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1)
    return std::unexpected(Fail::declined(std::string("the container cannot carry ") +
                                          avcodec_get_name(from.codecpar->codec_id)));
  AVStream* stream = avformat_new_stream(context_, nullptr);
  if (stream == nullptr || avcodec_parameters_copy(stream->codecpar, from.codecpar) < 0)
    return std::unexpected(Fail::declined("cannot add a stream"));
  // A tag from the source's container may mean nothing in this one; 0 lets the muxer pick its own.
  stream->codecpar->codec_tag = 0;
  // This is only a wish: writing the header may change it, so packets must be rescaled to the
  // stream's time base as it stands after start.
  stream->time_base = from.time_base;
  return stream;
}

std::expected<void, Fail> Output::start(AVDictionary** options) {
  if (int code = avformat_write_header(context_, options); code < 0)
    return std::unexpected(Fail::declined("writer did not start: " + error_text(code)));
  started_ = true;
  return {};
}

// The packet needs its output stream index and times in that stream's time base. The muxer takes
// over the packet's reference and leaves it blank, and may hold the data back to interleave the
// streams by decoding time.
std::expected<void, Fail> Output::write(AVPacket* packet) {
  if (int code = av_interleaved_write_frame(context_, packet); code < 0)
    return std::unexpected(
        Fail::final_error(EngineError::encode("cannot write the video: " + error_text(code))));
  return {};
}

std::expected<void, Fail> Output::finish() {
  // A trailer may only follow a header that was written.
  if (!started_) return std::unexpected(Fail::declined("nothing was written"));
  if (int code = av_write_trailer(context_); code < 0)
    return std::unexpected(
        Fail::final_error(EngineError::encode("cannot write the video: " + error_text(code))));
  // Closing flushes the last buffered bytes, so a full disk may show only here; the result is
  // checked for that reason.
  if (int code = avio_closep(&context_->pb); code < 0)
    return std::unexpected(
        Fail::final_error(EngineError::encode("cannot write the video: " + error_text(code))));
  return {};
}

}  // namespace lv_media::libav
