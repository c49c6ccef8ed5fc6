/*
 * Turns a movie's packets into upright pictures. FrameReader pulls packets from the demuxer, feeds
 * those of the chosen video stream to the decoder, hands the others to a sink, and gives back one
 * decoded frame per call until the movie ends. A frame then goes through RgbaPictures, for a
 * packed RGBA raster, or YuvPictures, for 4:2:0 planes; both keep their scaler between frames and
 * apply the turn after the conversion. The poster function runs this path for a single frame.
 */
#include "libav_reader.hpp"

#include <tbb/parallel_for.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include "libav_backend.hpp"
#include "yuv_planes.hpp"

namespace lv_media::libav {
std::expected<FrameReader, Fail> FrameReader::open(Movie& movie) {
  const AVCodecParameters& parameters = *movie.video->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(parameters.codec_id);
  if (decoder == nullptr)
    return std::unexpected(
        Fail::declined(std::string("no decoder for ") + avcodec_get_name(parameters.codec_id)));
  Codec codec(avcodec_alloc_context3(decoder));
  if (!codec || avcodec_parameters_to_context(codec.get(), &parameters) < 0)
    return std::unexpected(Fail::declined("decoder: cannot take the stream's parameters"));
  // Decoding is far faster than encoding; more frame threads would only hold more frames.
  codec->thread_count = 4;
  // Gives the decoder the unit of the packets' timestamps, which the codec parameters do not
  // carry.
  codec->pkt_timebase = movie.video->time_base;
  if (int code = avcodec_open2(codec.get(), decoder, nullptr); code < 0)
    return std::unexpected(Fail::declined("decoder: " + error_text(code)));
  return FrameReader(movie, std::move(codec));
}

// Only the movie's address is kept, so the Movie must outlive the reader and stay where it is. A
// failed packet allocation is noticed in next, as a constructor cannot return a Fail.
FrameReader::FrameReader(Movie& movie, Codec codec)
    : movie_(&movie), codec_(std::move(codec)), packet_(new_packet()) {}

// Asks the decoder first and reads the file only when it wants input, because one packet may yield
// no frame or several. An empty optional means the movie has ended. Packets of other streams reach
// the sink in file order, interleaved with the decoding.
std::expected<std::optional<Frame>, Fail> FrameReader::next(const PacketSink& others) {
  Frame frame = new_frame();
  if (!frame || !packet_) return std::unexpected(Fail::declined("decoder: out of memory"));
  for (;;) {
    const int received = avcodec_receive_frame(codec_.get(), frame.get());
    if (received == 0) {
      if (frame->width <= 0 || frame->height <= 0)
        return std::unexpected(Fail::declined("frame has no pixel data"));
      // Checked for each frame, as the size can change in mid-stream from what open_movie saw.
      if (auto held = frame_fits(std::uint32_t(frame->width), std::uint32_t(frame->height)); !held)
        return std::unexpected(std::move(held.error()));
      return std::optional<Frame>(std::move(frame));
    }
    if (received == AVERROR_EOF) return std::optional<Frame>();
    if (received != AVERROR(EAGAIN))
      return std::unexpected(Fail::declined("decoder: " + error_text(received)));

    // The decoder wants more: read on until a packet of the picture has gone in.
    for (bool fed = false; !fed;) {
      const int read = av_read_frame(movie_->input.get(), packet_.get());
      if (read < 0) {
        // The end of a file cut short reads as its end: the frames before it are whole.
        if (read != AVERROR_EOF && read != AVERROR_INVALIDDATA && read != AVERROR(EIO))
          return std::unexpected(Fail::declined("reader: " + error_text(read)));
        // A null packet starts draining: frames the decoder held back for reordering still come
        // out, and then it reports AVERROR_EOF.
        avcodec_send_packet(codec_.get(), nullptr);
        fed = true;
      } else if (packet_->stream_index == movie_->video->index) {
        // A damaged packet is skipped, as a player would, and the next one tried.
        avcodec_send_packet(codec_.get(), packet_.get());
        fed = true;
      } else if (others) {
        // The packet is lent for the call only; it is unreferenced right after, so a sink that
        // wants the data later must take its own reference. A failure of the sink ends the reading
        // with that same failure.
        if (auto taken = others(packet_.get()); !taken) {
          av_packet_unref(packet_.get());
          return std::unexpected(std::move(taken.error()));
        }
      }
      av_packet_unref(packet_.get());
    }
  }
}

// A frame without a time gets 0. Encoder::picture moves a time that does not rise to one past the
// last, so after 3000 such a frame is stamped 3001.
std::int64_t pts_of(const AVFrame& decoded) {
  return decoded.best_effort_timestamp != AV_NOPTS_VALUE ? decoded.best_effort_timestamp : 0;
}

std::expected<Raster, Fail> RgbaPictures::operator()(Frame frame) {
  const AVFrame& decoded = *frame;
  const auto width = std::uint32_t(decoded.width);
  const auto height = std::uint32_t(decoded.height);
  // The scaler is tied to size, format and colours, so it is rebuilt when one of them changes and
  // otherwise reused.
  if (!scaler_ || width != scaled_.width || height != scaled_.height || decoded.format != scaled_.format ||
      decoded.colorspace != scaled_.colorspace || decoded.color_range != scaled_.range) {
    // The cast works because swscale's matrix numbers follow the AVCOL_SPC ones; BT.709, for
    // instance, is 1 in both.
    const int colorspace =
        decoded.colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : int(decoded.colorspace);
    scaler_ = pixel_converter(decoded.width, decoded.height, AVPixelFormat(decoded.format), AV_PIX_FMT_RGBA,
                              colorspace, decoded.color_range == AVCOL_RANGE_JPEG);
    if (!scaler_) return std::unexpected(Fail::declined("no conversion of this pixel format to RGBA"));
    scaled_ = {width, height, decoded.format, decoded.colorspace, decoded.color_range};
  }
  Raster picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  if (auto converted = convert_to_picture(*scaler_, decoded, picture, spare_); !converted)
    return std::unexpected(std::move(converted.error()));
  // The turn comes last, so the scaler and the spare frame work at the decoded size; a quarter
  // turn swaps width and height only in the result.
  return turn_clockwise(std::move(picture), turn_);
}

// A frame already in 4:2:0 that needs no turn passes through without a copy of its pixels; others
// come back as a new frame. The colour labels are settled first, because the scaler's choice and
// the properties copied to the new frame both depend on them.
std::expected<Frame, Fail> YuvPictures::operator()(Frame decoded) {
  if (decoded->format == AV_PIX_FMT_YUVJ420P) {
    // The same planes; the range says what the J said.
    decoded->format = AV_PIX_FMT_YUV420P;
    decoded->color_range = AVCOL_RANGE_JPEG;
  }
  if (is_rgb(AVPixelFormat(decoded->format))) {
    // Planes made from RGB are in the colours the RGBA way writes.
    decoded->colorspace = AVCOL_SPC_BT709;
    decoded->color_primaries = AVCOL_PRI_BT709;
    decoded->color_trc = AVCOL_TRC_BT709;
    decoded->color_range = AVCOL_RANGE_MPEG;
  }
  if (decoded->format != AV_PIX_FMT_YUV420P) {
    // Read after the relabelling above, so a frame that came as RGB is converted to limited range.
    const AVColorRange range = decoded->color_range;
    if (!scaler_ || decoded->width != scaled_.width || decoded->height != scaled_.height ||
        decoded->format != scaled_.format || range != scaled_.range) {
      scaler_ = pixel_converter(decoded->width, decoded->height, AVPixelFormat(decoded->format),
                                AV_PIX_FMT_YUV420P, decoded->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT,
                                range == AVCOL_RANGE_JPEG);
      if (!scaler_) return std::unexpected(Fail::declined("no conversion of this pixel format to YUV 4:2:0"));
      scaled_ = {decoded->width, decoded->height, decoded->format, range};
    }
    Frame planar = new_frame();
    if (!planar) return std::unexpected(Fail::declined("out of memory"));
    planar->format = AV_PIX_FMT_YUV420P;
    planar->width = decoded->width;
    planar->height = decoded->height;
    // The buffer is sized from the format, width and height set just before. Copying the
    // properties carries over the timestamps and colour labels, which a new frame lacks.
    if (av_frame_get_buffer(planar.get(), 0) < 0 || av_frame_copy_props(planar.get(), decoded.get()) < 0)
      return std::unexpected(Fail::declined("out of memory"));
    if (auto converted = convert_pixels(*scaler_, *decoded, *planar); !converted)
      return std::unexpected(std::move(converted.error()));
    decoded = std::move(planar);
  }
  if (turn_ == 0) return decoded;
  Frame turned = turn_planes(*decoded, turn_);
  if (!turned) return std::unexpected(Fail::declined("out of memory"));
  return turned;
}

// Works on whole 32-bit pixels, so the order of the channels does not matter. For a picture 3 wide
// and 2 high, the first pixel of the result comes from index 3 (bottom left) at 90 degrees, 2 (top
// right) at 270 and 5 (bottom right) at 180. An angle other than these three returns the picture
// untouched.
Raster turn_clockwise(Raster picture, int degrees) {
  if (degrees != 90 && degrees != 180 && degrees != 270) return picture;
  const std::uint32_t w = picture.width;
  const std::uint32_t h = picture.height;
  Raster turned{degrees == 180 ? w : h, degrees == 180 ? h : w,
                std::vector<std::uint8_t>(picture.rgba.size())};
  const auto* from = reinterpret_cast<const std::uint32_t*>(picture.rgba.data());
  auto* to = reinterpret_cast<std::uint32_t*>(turned.rgba.data());
  // Rows can run in parallel because each task writes only its own row of the result and the
  // source is only read.
  tbb::parallel_for(std::uint32_t{0}, turned.height, [&](std::uint32_t y) {
    for (std::uint32_t x = 0; x < turned.width; ++x) {
      std::size_t source = 0;
      if (degrees == 90)
        source = std::size_t(h - 1 - x) * w + y;
      else if (degrees == 270)
        source = std::size_t(x) * w + (w - 1 - y);
      else
        source = std::size_t(h - 1 - y) * w + (w - 1 - x);
      to[std::size_t(y) * turned.width + x] = from[source];
    }
  });
  return turned;
}

std::expected<Raster, Fail> poster(const std::filesystem::path& source) {
  auto movie = open_movie(source);
  if (!movie) return std::unexpected(std::move(movie.error()));
  auto reader = FrameReader::open(*movie);
  if (!reader) return std::unexpected(std::move(reader.error()));
  auto first = reader->next();
  if (!first) return std::unexpected(std::move(first.error()));
  // The decoder drained without giving a single frame, which is not an error to the reader but
  // leaves nothing to show.
  if (!*first) return std::unexpected(Fail::declined("the video has no frames"));
  return RgbaPictures(clockwise_turn(*movie->video))(std::move(**first));
}

}  // namespace lv_media::libav
