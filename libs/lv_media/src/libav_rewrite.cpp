// Re-encoding frame by frame in process: frames are decoded one at a time, go through the caller's
// function, and are encoded in the order they came; the sound's packets are copied beside them. The
// writer is made when the first answer gives the size.

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "libav_backend.hpp"
#include "libav_reader.hpp"

namespace lv_media::libav {

namespace {

// Sound met before the first picture waits for the writer; this much and no more, so that a movie
// whose picture never comes cannot fill the memory with it.
constexpr std::size_t max_waiting_sound_bytes = std::size_t{64} << 20;

const AVCodec* video_encoder(AVCodecID source) {
  if (source == AV_CODEC_ID_HEVC)
    if (const AVCodec* hevc = avcodec_find_encoder_by_name("libx265")) return hevc;
  for (const char* name : {"libx264", "libopenh264"})
    if (const AVCodec* h264 = avcodec_find_encoder_by_name(name)) return h264;
  return nullptr;
}

// Never below the source's own rate, and at least 8 Mbit/s for a 1080p frame, in proportion to the
// pixels, with a floor for small frames and a ceiling of 100 Mbit/s.
std::int64_t bit_rate(std::uint32_t width, std::uint32_t height, std::int64_t source_rate) {
  const double floor = std::max(0.25, double(width) * height / 2'073'600.0) * 8'000'000.0;
  const double rate = std::min(std::max(double(source_rate), floor), 100'000'000.0);
  return std::int64_t(std::min(rate, double(std::numeric_limits<std::int32_t>::max())));
}

// A sound stream of the source and where its packets go (none for a stream that is not sound).
struct SoundTrack {
  AVRational from{0, 1};
  AVStream* to = nullptr;
};

class Encoder {
 public:
  static std::expected<Encoder, Fail> start(const std::filesystem::path& temporary, const char* muxer,
                                            const Movie& movie, std::uint32_t width, std::uint32_t height) {
    auto output = Output::create(temporary, muxer);
    if (!output) return std::unexpected(std::move(output.error()));
    const AVCodec* encoder = video_encoder(movie.video->codecpar->codec_id);
    if (encoder == nullptr) return std::unexpected(Fail::declined("no H.264 encoder"));
    Codec codec(avcodec_alloc_context3(encoder));
    if (!codec) return std::unexpected(Fail::declined("encoder: out of memory"));
    codec->width = int(width);
    codec->height = int(height);
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = movie.video->time_base;
    codec->framerate = av_guess_frame_rate(movie.input.get(), movie.video, nullptr);
    codec->bit_rate = bit_rate(width, height, movie.video->codecpar->bit_rate);
    codec->color_primaries = AVCOL_PRI_BT709;
    codec->color_trc = AVCOL_TRC_BT709;
    codec->colorspace = AVCOL_SPC_BT709;
    codec->color_range = AVCOL_RANGE_MPEG;
    codec->thread_count = 0;
    if (output->get()->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int code = avcodec_open2(codec.get(), encoder, nullptr); code < 0)
      return std::unexpected(Fail::declined("the encoder rejects this video format: " + error_text(code)));

    AVStream* stream = avformat_new_stream(output->get(), nullptr);
    if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, codec.get()) < 0)
      return std::unexpected(Fail::declined("cannot add a video track"));
    stream->time_base = codec->time_base;
    stream->avg_frame_rate = codec->framerate;

    std::vector<SoundTrack> sound(movie.input->nb_streams);
    for (unsigned i = 0; i < movie.input->nb_streams; ++i) {
      const AVStream& from = *movie.input->streams[i];
      if (from.codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
      auto copied = output->copy_stream(from);
      if (!copied) return std::unexpected(std::move(copied.error()));
      sound[i] = {from.time_base, *copied};
    }
    if (auto started = output->start(); !started) return std::unexpected(std::move(started.error()));

    Scaler scaler =
        pixel_converter(int(width), int(height), AV_PIX_FMT_RGBA, AV_PIX_FMT_YUV420P, SWS_CS_ITU709, false);
    if (!scaler) return std::unexpected(Fail::declined("no conversion from RGBA"));
    Frame frame = new_frame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = int(width);
    frame->height = int(height);
    if (av_frame_get_buffer(frame.get(), 0) < 0)
      return std::unexpected(Fail::declined("encoder: out of memory"));
    return Encoder(std::move(*output), std::move(codec), stream, std::move(sound), std::move(scaler),
                   std::move(frame));
  }

  std::expected<void, Fail> picture(const Raster& picture, std::int64_t pts) {
    if (av_frame_make_writable(frame_.get()) < 0)
      return std::unexpected(Fail::declined("encoder: out of memory"));
    Frame source = frame_over(picture);
    if (!source) return std::unexpected(Fail::declined("encoder: out of memory"));
    if (auto converted = convert_pixels(*scaler_, *source, *frame_); !converted) return converted;
    // An encoder takes only rising times; a frame stamped at or before the last one (a variable rate
    // that steps back) goes right after it.
    if (last_pts_ && pts <= *last_pts_) pts = *last_pts_ + 1;
    last_pts_ = pts;
    frame_->pts = pts;
    return encode(frame_.get());
  }

  std::expected<void, Fail> sound(AVPacket* packet) {
    const SoundTrack& track = sound_[std::size_t(packet->stream_index)];
    if (track.to == nullptr) return {};
    av_packet_rescale_ts(packet, track.from, track.to->time_base);
    packet->stream_index = track.to->index;
    packet->pos = -1;
    return output_.write(packet);
  }

  std::expected<void, Fail> finish() {
    if (auto flushed = encode(nullptr); !flushed) return flushed;
    return output_.finish();
  }

 private:
  Encoder(Output output, Codec codec, AVStream* stream, std::vector<SoundTrack> sound, Scaler scaler,
          Frame frame)
      : output_(std::move(output)),
        codec_(std::move(codec)),
        stream_(stream),
        sound_(std::move(sound)),
        scaler_(std::move(scaler)),
        frame_(std::move(frame)),
        packet_(new_packet()) {}

  std::expected<void, Fail> encode(AVFrame* frame) {
    if (int code = avcodec_send_frame(codec_.get(), frame); code < 0)
      return std::unexpected(Fail::declined("encoder: " + error_text(code)));
    for (;;) {
      const int received = avcodec_receive_packet(codec_.get(), packet_.get());
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return {};
      if (received < 0) return std::unexpected(Fail::declined("encoder: " + error_text(received)));
      av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      auto written = output_.write(packet_.get());
      av_packet_unref(packet_.get());
      if (!written) return written;
    }
  }

  Output output_;
  Codec codec_;
  AVStream* stream_;
  std::vector<SoundTrack> sound_;  // by the source's stream index
  Scaler scaler_;
  Frame frame_;
  Packet packet_;
  std::optional<std::int64_t> last_pts_;
};

}  // namespace

std::expected<void, Fail> rewrite(const std::filesystem::path& source,
                                  const std::filesystem::path& destination,
                                  const std::filesystem::path& temporary, const FrameFunction& frame,
                                  const ProgressFunction& progress) {
  const char* muxer = movie_muxer(destination);
  if (muxer == nullptr) return std::unexpected(Fail::declined("this container is left to ffmpeg"));
  auto movie = open_movie(source);
  if (!movie) return std::unexpected(std::move(movie.error()));
  auto reader = FrameReader::open(*movie);
  if (!reader) return std::unexpected(std::move(reader.error()));

  const double seconds = movie->input->duration > 0 ? double(movie->input->duration) / AV_TIME_BASE : 0;
  const double duration = std::max(seconds, 0.001);
  const std::int64_t start_pts = movie->video->start_time != AV_NOPTS_VALUE ? movie->video->start_time : 0;
  const AVRational time_base = movie->video->time_base;
  const AVRational rate = av_guess_frame_rate(movie->input.get(), movie->video, nullptr);
  const double frame_time = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0;

  std::optional<Encoder> encoder;
  std::deque<Packet> waiting;  // sound read before the writer exists
  std::size_t waiting_bytes = 0;
  const PacketSink sound = [&](AVPacket* packet) -> std::expected<void, Fail> {
    if (movie->input->streams[packet->stream_index]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) return {};
    if (encoder) return encoder->sound(packet);
    waiting_bytes += std::size_t(packet->size);
    if (waiting_bytes > max_waiting_sound_bytes)
      return std::unexpected(Fail::declined("the sound runs far ahead of the picture"));
    waiting.emplace_back(av_packet_clone(packet));
    return {};
  };

  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  for (std::uint64_t index = 0;; ++index) {
    auto next = reader->next(sound);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const std::int64_t pts = (*next)->pts;
    auto answer = frame(index, std::move((*next)->picture));
    if (!answer) return std::unexpected(Fail::final_error(std::move(answer.error())));
    const Raster out = trim_even(std::move(*answer));
    if (out.width == 0 || out.height == 0 || !out.holds_its_pixels())
      return std::unexpected(Fail::final_error(EngineError::encode("empty frame")));
    if (!size) {
      size.emplace(out.width, out.height);
      auto started = Encoder::start(temporary, muxer, *movie, out.width, out.height);
      if (!started) return std::unexpected(std::move(started.error()));
      encoder.emplace(std::move(*started));
      for (Packet& packet : waiting)
        if (auto copied = encoder->sound(packet.get()); !copied) return copied;
      waiting.clear();
    } else if (*size != std::pair(out.width, out.height)) {
      return std::unexpected(Fail::final_error(EngineError::encode("frames changed size")));
    }
    if (auto encoded = encoder->picture(out, pts); !encoded) return encoded;
    // How much of the movie is done once this frame is: up to where the frame ends.
    const double t = double(pts - start_pts) * av_q2d(time_base) + frame_time;
    const float fraction = float(std::min(0.99, std::max(0.0, std::isfinite(t) ? t / duration : 0.0)));
    if (!progress(fraction)) return std::unexpected(Fail::final_error(EngineError::unsupported("cancelled")));
  }
  if (!encoder) return std::unexpected(Fail::declined("the video has no frames"));
  if (auto finished = encoder->finish(); !finished) return finished;
  progress(1.0f);
  return {};
}

namespace {

// The box of an upright frame W x H that a crop keeps: its size the largest even one not above the
// part (at least 2), its corner the part's corner rounded, moved in where the box would stick out.
Raster crop_box(const CropRect& rect, const Raster& frame) {
  const auto even_part = [](double part) { return std::max(2.0, 2 * std::floor(part / 2)); };
  const std::uint32_t width =
      std::uint32_t(std::min<double>(even_part(rect.width * frame.width), frame.width));
  const std::uint32_t height =
      std::uint32_t(std::min<double>(even_part(rect.height * frame.height), frame.height));
  const std::uint32_t left = std::min(std::uint32_t(std::lround(rect.x * frame.width)), frame.width - width);
  const std::uint32_t top =
      std::min(std::uint32_t(std::lround(rect.y * frame.height)), frame.height - height);
  Raster part{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  const std::size_t row = std::size_t(width) * 4;
  for (std::uint32_t y = 0; y < height; ++y)
    std::copy_n(frame.rgba.data() + ((std::size_t(top) + y) * frame.width + left) * 4, row,
                part.rgba.data() + std::size_t(y) * row);
  return part;
}

}  // namespace

std::expected<void, Fail> crop(const std::filesystem::path& source, const std::filesystem::path& output,
                               const CropRect& rect) {
  {
    auto movie = open_movie(source);
    if (!movie) return std::unexpected(std::move(movie.error()));
    if (clockwise_turn(*movie->video) != 0) return std::unexpected(Fail::declined("the video is turned"));
  }
  return rewrite(
      source, output, output,
      [&rect](std::uint64_t, Raster frame) -> std::expected<Raster, EngineError> {
        if (frame.width < 2 || frame.height < 2)
          return std::unexpected(EngineError::unsupported("the video is too small to crop"));
        return crop_box(rect, frame);
      },
      [](float) { return true; });
}

}  // namespace lv_media::libav
