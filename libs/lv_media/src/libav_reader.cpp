#include "libav_reader.hpp"

#include <tbb/parallel_for.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include "libav_backend.hpp"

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
  codec->pkt_timebase = movie.video->time_base;
  if (int code = avcodec_open2(codec.get(), decoder, nullptr); code < 0)
    return std::unexpected(Fail::declined("decoder: " + error_text(code)));
  return FrameReader(movie, std::move(codec));
}

FrameReader::FrameReader(Movie& movie, Codec codec)
    : movie_(&movie),
      codec_(std::move(codec)),
      packet_(new_packet()),
      frame_(new_frame()),
      turn_(clockwise_turn(*movie.video)) {}

FrameReader::FrameReader(FrameReader&& other) noexcept
    : movie_(other.movie_),
      codec_(std::move(other.codec_)),
      packet_(std::move(other.packet_)),
      frame_(std::move(other.frame_)),
      scaler_(std::move(other.scaler_)),
      spare_(std::move(other.spare_)),
      scaled_(other.scaled_),
      turn_(other.turn_),
      drained_(other.drained_) {}

std::expected<std::optional<TimedFrame>, Fail> FrameReader::next(const PacketSink& others) {
  for (;;) {
    const int received = avcodec_receive_frame(codec_.get(), frame_.get());
    if (received == 0) {
      auto converted = convert(*frame_);
      av_frame_unref(frame_.get());
      if (!converted) return std::unexpected(std::move(converted.error()));
      return std::optional<TimedFrame>(std::move(*converted));
    }
    if (received == AVERROR_EOF) return std::optional<TimedFrame>();
    if (received != AVERROR(EAGAIN))
      return std::unexpected(Fail::declined("decoder: " + error_text(received)));

    // The decoder wants more: read on until a packet of the picture has gone in.
    for (bool fed = false; !fed;) {
      const int read = av_read_frame(movie_->input.get(), packet_.get());
      if (read < 0) {
        // The end of a file cut short reads as its end: the frames before it are whole.
        if (read != AVERROR_EOF && read != AVERROR_INVALIDDATA && read != AVERROR(EIO))
          return std::unexpected(Fail::declined("reader: " + error_text(read)));
        avcodec_send_packet(codec_.get(), nullptr);
        fed = true;
      } else if (packet_->stream_index == movie_->video->index) {
        // A damaged packet is skipped, as a player would, and the next one tried.
        avcodec_send_packet(codec_.get(), packet_.get());
        fed = true;
      } else if (others) {
        if (auto taken = others(packet_.get()); !taken) {
          av_packet_unref(packet_.get());
          return std::unexpected(std::move(taken.error()));
        }
      }
      av_packet_unref(packet_.get());
    }
  }
}

std::expected<TimedFrame, Fail> FrameReader::convert(const AVFrame& decoded) {
  if (decoded.width <= 0 || decoded.height <= 0)
    return std::unexpected(Fail::declined("frame has no pixel data"));
  const auto width = std::uint32_t(decoded.width);
  const auto height = std::uint32_t(decoded.height);
  if (auto held = frame_fits(width, height); !held) return std::unexpected(std::move(held.error()));
  if (!scaler_ || width != scaled_.width || height != scaled_.height || decoded.format != scaled_.format ||
      decoded.colorspace != scaled_.colorspace || decoded.color_range != scaled_.range) {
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
  const std::int64_t pts =
      decoded.best_effort_timestamp != AV_NOPTS_VALUE ? decoded.best_effort_timestamp : 0;
  return TimedFrame{turn_clockwise(std::move(picture), turn_), pts};
}

Raster turn_clockwise(Raster picture, int degrees) {
  if (degrees != 90 && degrees != 180 && degrees != 270) return picture;
  const std::uint32_t w = picture.width;
  const std::uint32_t h = picture.height;
  Raster turned{degrees == 180 ? w : h, degrees == 180 ? h : w,
                std::vector<std::uint8_t>(picture.rgba.size())};
  const auto* from = reinterpret_cast<const std::uint32_t*>(picture.rgba.data());
  auto* to = reinterpret_cast<std::uint32_t*>(turned.rgba.data());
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
  if (!*first) return std::unexpected(Fail::declined("the video has no frames"));
  return std::move((*first)->picture);
}

}  // namespace lv_media::libav
