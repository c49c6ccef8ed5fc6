#include "frame_encoder.hpp"

#include <fmt/format.h>

#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace lv_record {
namespace {

// 90 kHz: fine enough for the clock's moments, and the usual tick of movies.
constexpr AVRational kTick{1, 90000};

std::string reason(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

std::unexpected<std::string> video_file(const std::string& why) { return std::unexpected(fmt::format("video file: {}", why)); }

std::int64_t ticks(std::chrono::nanoseconds at) { return av_rescale_q(at.count(), {1, 1'000'000'000}, kTick); }

}  // namespace

struct FrameEncoder::Parts {
  AVFormatContext* output = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVPacket* packet = nullptr;
  // The packet before the one the encoder gave last: its length is known once the next one comes.
  AVPacket* held = nullptr;
  bool holding = false;
  std::int64_t last_pts = -1;

  ~Parts() {
    av_packet_free(&held);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (output) {
      if (output->pb) avio_closep(&output->pb);
      avformat_free_context(output);
    }
  }

  std::expected<void, std::string> write_held(std::int64_t until) {
    if (!holding) return {};
    holding = false;
    held->duration = std::max<std::int64_t>(1, until - held->pts);
    av_packet_rescale_ts(held, kTick, stream->time_base);
    const int written = av_write_frame(output, held);
    av_packet_unref(held);
    if (written < 0) return video_file(reason(written));
    return {};
  }

  // Moves what the encoder has ready into the file, each packet once its successor gives its length.
  std::expected<void, std::string> drain() {
    for (;;) {
      const int got = avcodec_receive_packet(codec, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return {};
      if (got < 0) return video_file(reason(got));
      if (auto written = write_held(packet->pts); !written) return written;
      av_packet_move_ref(held, packet);
      holding = true;
    }
  }
};

std::expected<FrameEncoder, std::string> FrameEncoder::open(const std::filesystem::path& path, FrameSize size) {
  // The encoder would report its statistics on standard error at every end; its failures come back as
  // codes.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
  auto parts = std::make_unique<Parts>();
  const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
  if (!h264) return video_file("no H.264 encoder (libx264)");
  if (const int made = avformat_alloc_output_context2(&parts->output, nullptr, "mov", path.c_str()); made < 0)
    return video_file(reason(made));
  parts->codec = avcodec_alloc_context3(h264);
  parts->packet = av_packet_alloc();
  parts->held = av_packet_alloc();
  if (!parts->codec || !parts->packet || !parts->held) return video_file(reason(AVERROR(ENOMEM)));
  AVCodecContext& codec = *parts->codec;
  codec.width = size.w;
  codec.height = size.h;
  codec.pix_fmt = AV_PIX_FMT_YUV420P;
  codec.time_base = kTick;
  codec.framerate = {30, 1};
  codec.max_b_frames = 0;  // packets come out in the order of the frames, so each one's length is known
  // x264's own choice for the machine, as the ffmpeg program leaves it: its frame threads keep a 1080p
  // take up with its ticks where one thread falls behind on a loaded machine.
  codec.thread_count = 0;
  if (parts->output->oformat->flags & AVFMT_GLOBALHEADER) codec.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(codec.priv_data, "preset", "ultrafast", 0);
  av_opt_set(codec.priv_data, "crf", "18", 0);
  if (const int opened = avcodec_open2(&codec, h264, nullptr); opened < 0) return video_file(reason(opened));
  parts->stream = avformat_new_stream(parts->output, nullptr);
  if (!parts->stream) return video_file(reason(AVERROR(ENOMEM)));
  parts->stream->time_base = kTick;
  avcodec_parameters_from_context(parts->stream->codecpar, &codec);
  if (const int opened = avio_open(&parts->output->pb, path.c_str(), AVIO_FLAG_WRITE); opened < 0)
    return video_file(reason(opened));
  if (const int written = avformat_write_header(parts->output, nullptr); written < 0) return video_file(reason(written));
  return FrameEncoder(std::move(parts));
}

FrameEncoder::FrameEncoder(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
FrameEncoder::FrameEncoder(FrameEncoder&&) noexcept = default;
FrameEncoder& FrameEncoder::operator=(FrameEncoder&&) noexcept = default;
FrameEncoder::~FrameEncoder() = default;

std::expected<void, std::string> FrameEncoder::add(AVFrame& frame, std::chrono::nanoseconds at) {
  Parts& p = *parts_;
  frame.pts = std::max(ticks(at), p.last_pts + 1);
  p.last_pts = frame.pts;
  if (const int sent = avcodec_send_frame(p.codec, &frame); sent < 0) return video_file(reason(sent));
  return p.drain();
}

std::expected<void, std::string> FrameEncoder::close(std::chrono::nanoseconds end) {
  Parts& p = *parts_;
  if (const int sent = avcodec_send_frame(p.codec, nullptr); sent < 0) return video_file(reason(sent));
  if (auto drained = p.drain(); !drained) return drained;
  if (auto written = p.write_held(std::max(ticks(end), p.last_pts + 1)); !written) return written;
  if (const int ended = av_write_trailer(p.output); ended < 0) return video_file(reason(ended));
  if (const int closed = avio_closep(&p.output->pb); closed < 0) return video_file(reason(closed));
  return {};
}

}  // namespace lv_record
