// Re-encoding frame by frame in process: frames are decoded, go through the caller's function and are
// encoded in the order they came, the three on threads of their own with a few frames between them;
// the sound's packets are copied beside them. The writer is made when the first answer gives the size.

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "libav_backend.hpp"
#include "libav_handoff.hpp"
#include "libav_reader.hpp"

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

// A frame converted for the encoder, with its time in the source's video time base.
struct Converted {
  Frame frame;
  std::int64_t pts = 0;
};

// The encoder and the muxer behind it. `convert` runs on the thread that calls the frame function;
// `encode`, `sound` and `finish` on the writing thread: the two share nothing but the frame handed on.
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

    Scaler scaler =
        pixel_converter(int(width), int(height), AV_PIX_FMT_RGBA, AV_PIX_FMT_YUV420P, SWS_CS_ITU709, false);
    if (!scaler) return std::unexpected(Fail::declined("no conversion from RGBA"));
    return Encoder(std::move(*output), std::move(codec), stream, std::move(sound), std::move(scaler));
  }

  std::expected<Converted, Fail> convert(const Raster& picture, std::int64_t pts) {
    Frame frame = new_frame();
    if (!frame) return std::unexpected(Fail::declined("encoder: out of memory"));
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = int(picture.width);
    frame->height = int(picture.height);
    if (av_frame_get_buffer(frame.get(), 0) < 0) return std::unexpected(Fail::declined("encoder: out of memory"));
    if (auto converted = convert_from_picture(*scaler_, picture, *frame, spare_); !converted)
      return std::unexpected(std::move(converted.error()));
    // An encoder takes only rising times; a frame stamped at or before the last one (a variable rate
    // that steps back) goes right after it.
    if (last_pts_ && pts <= *last_pts_) pts = *last_pts_ + 1;
    last_pts_ = pts;
    frame->pts = pts;
    return Converted{std::move(frame), pts};
  }

  std::expected<void, Fail> picture(const Converted& converted) { return encode(converted.frame.get()); }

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
  Encoder(Output output, Codec codec, AVStream* stream, std::vector<SoundTrack> sound, Scaler scaler)
      : output_(std::move(output)),
        codec_(std::move(codec)),
        stream_(stream),
        sound_(std::move(sound)),
        scaler_(std::move(scaler)),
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
  Frame spare_;  // for pictures whose rows the converter cannot read in place
  Packet packet_;
  std::optional<std::int64_t> last_pts_;
};

// The first failure of any stage; the later ones (a stage stopped by the first) are dropped.
class FirstFailure {
 public:
  void set(Fail fail) {
    std::lock_guard lock(mutex_);
    if (!fail_) fail_.emplace(std::move(fail));
  }
  std::optional<Fail> take() {
    std::lock_guard lock(mutex_);
    return std::move(fail_);
  }

 private:
  std::mutex mutex_;
  std::optional<Fail> fail_;
};

// A few frames in flight between two stages: enough to keep both busy, little enough that a 4K movie
// holds well under a hundred megabytes of them.
constexpr std::size_t frames_in_flight = 3;

using Read = std::variant<TimedFrame, Packet>;       // from the reading thread, in the order read
using ToWrite = std::variant<Converted, Packet>;     // to the writing thread, in the order to write

// The three stages of a re-encoding, each on its own thread: reading and decoding, the caller's
// function with the conversion for the encoder (on the calling thread), and encoding with writing.
// The frame function thus draws on one frame while the next is decoded and the last encoded.
class Pipeline {
 public:
  Pipeline(FrameReader& reader, Movie& movie, Encoder& encoder)
      : reading_([this, &reader, &movie] { read_on(reader, movie); }),
        writing_([this, &encoder] { write_on(encoder); }) {}
  ~Pipeline() {
    read_.abort();
    to_write_.abort();
    join();
  }

  Handoff<Read>& read() { return read_; }
  Handoff<ToWrite>& to_write() { return to_write_; }

  // Any stage may call it; the threads are joined by the calling thread only.
  void fail(Fail fail) {
    failure_.set(std::move(fail));
    read_.abort();
    to_write_.abort();
  }
  // Waits for the writing thread to take everything handed to it; the first failure of any stage.
  std::optional<Fail> finish() {
    to_write_.finish();
    if (writing_.joinable()) writing_.join();
    read_.abort();
    join();
    return failure_.take();
  }

 private:
  void join() {
    if (reading_.joinable()) reading_.join();
    if (writing_.joinable()) writing_.join();
  }

  void read_on(FrameReader& reader, Movie& movie) {
    const PacketSink sound = [&](AVPacket* packet) -> std::expected<void, Fail> {
      if (movie.input->streams[packet->stream_index]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) return {};
      if (!read_.push(Packet(av_packet_clone(packet)))) return std::unexpected(Fail::declined("stopped"));
      return {};
    };
    for (;;) {
      auto next = reader.next(sound);
      if (!next) return fail(std::move(next.error()));
      if (!*next || !read_.push(std::move(**next))) break;
    }
    read_.finish();
  }

  void write_on(Encoder& encoder) {
    for (ToWrite item; to_write_.pop(item);) {
      auto written = std::holds_alternative<Converted>(item) ? encoder.picture(std::get<Converted>(item))
                                                             : encoder.sound(std::get<Packet>(item).get());
      if (!written) return fail(std::move(written.error()));
    }
  }

  FirstFailure failure_;
  Handoff<Read> read_{frames_in_flight};
  Handoff<ToWrite> to_write_{frames_in_flight};
  std::thread reading_;
  std::thread writing_;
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

  // The first frame is read here, before any other thread runs: its answer gives the writer its size.
  std::deque<Packet> waiting;  // sound read before it
  std::size_t waiting_bytes = 0;
  const PacketSink hold_sound = [&](AVPacket* packet) -> std::expected<void, Fail> {
    if (movie->input->streams[packet->stream_index]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) return {};
    waiting_bytes += std::size_t(packet->size);
    if (waiting_bytes > max_waiting_sound_bytes)
      return std::unexpected(Fail::declined("the sound runs far ahead of the picture"));
    waiting.emplace_back(av_packet_clone(packet));
    return {};
  };
  auto first = reader->next(hold_sound);
  if (!first) return std::unexpected(std::move(first.error()));
  if (!*first) return std::unexpected(Fail::declined("the video has no frames"));

  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  // The caller's answer for one frame, checked and cut to even sizes.
  const auto answer_for = [&](std::uint64_t index, Raster picture) -> std::expected<Raster, Fail> {
    auto answer = frame(index, std::move(picture));
    if (!answer) return std::unexpected(Fail::final_error(std::move(answer.error())));
    Raster out = trim_even(std::move(*answer));
    if (out.width == 0 || out.height == 0 || !out.holds_its_pixels())
      return std::unexpected(Fail::final_error(EngineError::encode("empty frame")));
    if (size && *size != std::pair(out.width, out.height))
      return std::unexpected(Fail::final_error(EngineError::encode("frames changed size")));
    size.emplace(out.width, out.height);
    return out;
  };
  // How much of the movie is done once a frame is: up to where the frame ends.
  const auto done_at = [&](std::int64_t pts) {
    const double t = double(pts - start_pts) * av_q2d(time_base) + frame_time;
    return float(std::min(0.99, std::max(0.0, std::isfinite(t) ? t / duration : 0.0)));
  };
  const auto cancelled = [] { return Fail::final_error(EngineError::unsupported("cancelled")); };

  auto out = answer_for(0, std::move((*first)->picture));
  if (!out) return std::unexpected(std::move(out.error()));
  auto encoder = Encoder::start(temporary, muxer, *movie, out->width, out->height);
  if (!encoder) return std::unexpected(std::move(encoder.error()));
  for (Packet& packet : waiting)
    if (auto copied = encoder->sound(packet.get()); !copied) return copied;
  waiting.clear();
  auto converted = encoder->convert(*out, (*first)->pts);
  if (!converted) return std::unexpected(std::move(converted.error()));
  if (auto written = encoder->picture(*converted); !written) return written;
  if (!progress(done_at((*first)->pts))) return std::unexpected(cancelled());
  first->reset();

  Pipeline pipeline(*reader, *movie, *encoder);
  std::uint64_t index = 0;
  for (Read item; pipeline.read().pop(item);) {
    if (auto* packet = std::get_if<Packet>(&item)) {
      pipeline.to_write().push(std::move(*packet));
      continue;
    }
    TimedFrame& next = std::get<TimedFrame>(item);
    auto picture = answer_for(++index, std::move(next.picture));
    if (!picture) {
      pipeline.fail(std::move(picture.error()));
      break;
    }
    auto ready = encoder->convert(*picture, next.pts);
    if (!ready) {
      pipeline.fail(std::move(ready.error()));
      break;
    }
    if (!pipeline.to_write().push(std::move(*ready))) break;
    if (!progress(done_at(next.pts))) {
      pipeline.fail(cancelled());
      break;
    }
  }
  if (auto failed = pipeline.finish()) return std::unexpected(std::move(*failed));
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
