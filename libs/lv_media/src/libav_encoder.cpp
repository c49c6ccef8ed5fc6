#include "libav_encoder.hpp"

#include <algorithm>
#include <limits>

namespace lv_media::libav {
namespace {

// The x264 preset of the ffmpeg program back end, so that both back ends make the same video. Medium,
// the library's default, took three times as long for a 1080p portrait clip cut to 864 x 1536 and held
// 136 MB more.
constexpr const char* encoder_preset = "veryfast";
// Each of x264's frame threads holds a full set of frames: at 864 x 1536 the encoder alone peaked at
// 359 MB with its default of 1.5 threads a core on 8 cores and at 231 MB with 4, which encoded the
// clip in about the same time at this preset.
constexpr int encoder_threads = 4;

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

}  // namespace

std::expected<Encoder, Fail> Encoder::start(const std::filesystem::path& temporary, const char* muxer,
                                            const Movie& movie, const AVFrame& first) {
  auto output = Output::create(temporary, muxer);
  if (!output) return std::unexpected(std::move(output.error()));
  const AVCodec* encoder = video_encoder(movie.video->codecpar->codec_id);
  if (encoder == nullptr) return std::unexpected(Fail::declined("no H.264 encoder"));
  Codec codec(avcodec_alloc_context3(encoder));
  if (!codec) return std::unexpected(Fail::declined("encoder: out of memory"));
  codec->width = first.width;
  codec->height = first.height;
  codec->pix_fmt = AV_PIX_FMT_YUV420P;
  codec->time_base = movie.video->time_base;
  codec->framerate = av_guess_frame_rate(movie.input.get(), movie.video, nullptr);
  codec->bit_rate =
      bit_rate(std::uint32_t(first.width), std::uint32_t(first.height), movie.video->codecpar->bit_rate);
  codec->color_primaries = first.color_primaries;
  codec->color_trc = first.color_trc;
  codec->colorspace = first.colorspace;
  codec->color_range = first.color_range == AVCOL_RANGE_JPEG ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
  codec->thread_count = encoder_threads;
  if (output->get()->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "preset", encoder_preset, 0);
  const int opened = avcodec_open2(codec.get(), encoder, &options);
  av_dict_free(&options);
  if (opened < 0)
    return std::unexpected(Fail::declined("the encoder rejects this video format: " + error_text(opened)));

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
  return Encoder(std::move(*output), std::move(codec), stream, std::move(sound));
}

Encoder::Encoder(Output output, Codec codec, AVStream* stream, std::vector<SoundTrack> sound)
    : output_(std::move(output)),
      codec_(std::move(codec)),
      stream_(stream),
      sound_(std::move(sound)),
      packet_(new_packet()) {}

std::expected<void, Fail> Encoder::picture(Frame frame, std::int64_t pts) {
  if (frame->width != codec_->width || frame->height != codec_->height)
    return std::unexpected(Fail::final_error(EngineError::encode("frames changed size")));
  // An encoder takes only rising times; a frame stamped at or before the last one (a variable rate
  // that steps back) goes right after it.
  if (last_pts_ && pts <= *last_pts_) pts = *last_pts_ + 1;
  last_pts_ = pts;
  frame->pts = pts;
  // Whatever the frame says of itself beyond its pixels is the encoder's to decide.
  frame->pict_type = AV_PICTURE_TYPE_NONE;
  return encode(frame.get());
}

std::expected<void, Fail> Encoder::sound(AVPacket* packet) {
  const SoundTrack& track = sound_[std::size_t(packet->stream_index)];
  if (track.to == nullptr) return {};
  av_packet_rescale_ts(packet, track.from, track.to->time_base);
  packet->stream_index = track.to->index;
  packet->pos = -1;
  return output_.write(packet);
}

std::expected<void, Fail> Encoder::finish() {
  if (auto flushed = encode(nullptr); !flushed) return flushed;
  return output_.finish();
}

std::expected<void, Fail> Encoder::encode(AVFrame* frame) {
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

}  // namespace lv_media::libav
