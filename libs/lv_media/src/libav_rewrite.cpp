// Re-encoding frame by frame in process: frames are decoded, changed and encoded in the order they
// came, the three on threads of their own with a few frames between them; the sound's packets are
// copied beside them. The writer is made when the first changed frame gives the size.
//
// Frames are changed in one of two ways: through the caller's function on RGBA pictures, or, for a
// change that is no more than a cut and an overlay, on the decoder's own planes of YUV 4:2:0, where
// no pixel is converted at all.

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <thread>
#include <variant>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "cut_and_overlay.hpp"
#include "libav_backend.hpp"
#include "libav_encoder.hpp"
#include "libav_handoff.hpp"
#include "libav_reader.hpp"
#include "yuv_overlay.hpp"
#include "yuv_planes.hpp"

namespace lv_media::libav {

namespace {

// Sound met before the first picture waits for the writer; this much and no more, so that a movie
// whose picture never comes cannot fill the memory with it.
constexpr std::size_t max_waiting_sound_bytes = std::size_t{64} << 20;

// A few frames in flight between two stages: enough to keep both busy, little enough that a 4K movie
// holds well under a hundred megabytes of them.
constexpr std::size_t frames_in_flight = 3;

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

using ToWrite = std::variant<Timed<Frame>, Packet>;  // to the writing thread, in the order to write

// The three stages of a re-encoding, each on its own thread: reading, decoding and making the frames
// upright (`pictures`), the change of each frame (on the calling thread), and encoding with writing.
// The change thus works on one frame while the next is decoded and the last encoded.
template <typename Pictures, typename Picture>
class Pipeline {
 public:
  using Read = std::variant<Timed<Picture>, Packet>;  // from the reading thread, in the order read

  Pipeline(FrameReader& reader, Pictures& pictures, Movie& movie, Encoder& encoder)
      : reading_([this, &reader, &pictures, &movie] { read_on(reader, pictures, movie); }),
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

  void read_on(FrameReader& reader, Pictures& pictures, Movie& movie) {
    const PacketSink sound = [&](AVPacket* packet) -> std::expected<void, Fail> {
      if (movie.input->streams[packet->stream_index]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) return {};
      if (!read_.push(Packet(av_packet_clone(packet)))) return std::unexpected(Fail::declined("stopped"));
      return {};
    };
    for (;;) {
      auto next = reader.next(sound);
      if (!next) return fail(std::move(next.error()));
      if (!*next) break;
      const std::int64_t pts = pts_of(***next);
      auto picture = pictures(std::move(**next));
      if (!picture) return fail(std::move(picture.error()));
      if (!read_.push(Timed<Picture>{std::move(*picture), pts})) break;
    }
    read_.finish();
  }

  void write_on(Encoder& encoder) {
    for (ToWrite item; to_write_.pop(item);) {
      auto* frame = std::get_if<Timed<Frame>>(&item);
      auto written = frame ? encoder.picture(std::move(frame->picture), frame->pts)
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

// The caller's function on RGBA pictures, its answers converted for the encoder.
class RgbaChange {
 public:
  explicit RgbaChange(const FrameFunction& frame) : frame_(frame) {}

  std::expected<Frame, Fail> operator()(std::uint64_t index, Raster picture) {
    auto answer = frame_(index, std::move(picture));
    if (!answer) return std::unexpected(Fail::final_error(std::move(answer.error())));
    const Raster out = trim_even(std::move(*answer));
    if (out.width == 0 || out.height == 0 || !out.holds_its_pixels())
      return std::unexpected(Fail::final_error(EngineError::encode("empty frame")));
    if (!scaler_) {
      scaler_ = pixel_converter(int(out.width), int(out.height), AV_PIX_FMT_RGBA, AV_PIX_FMT_YUV420P,
                                SWS_CS_ITU709, false);
      if (!scaler_) return std::unexpected(Fail::declined("no conversion from RGBA"));
      size_ = {out.width, out.height};
    }
    if (size_ != std::pair(out.width, out.height))
      return std::unexpected(Fail::final_error(EngineError::encode("frames changed size")));
    Frame frame = new_frame();
    if (!frame) return std::unexpected(Fail::declined("encoder: out of memory"));
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = int(out.width);
    frame->height = int(out.height);
    frame->color_primaries = AVCOL_PRI_BT709;
    frame->color_trc = AVCOL_TRC_BT709;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return std::unexpected(Fail::declined("encoder: out of memory"));
    if (auto converted = convert_from_picture(*scaler_, out, *frame, spare_); !converted)
      return std::unexpected(std::move(converted.error()));
    return frame;
  }

 private:
  const FrameFunction& frame_;
  Scaler scaler_;
  Frame spare_;  // for pictures whose rows the converter cannot read in place
  std::pair<std::uint32_t, std::uint32_t> size_;
};

// A cut and an overlay on the decoder's planes.
class PlanarChange {
 public:
  explicit PlanarChange(const CutAndOverlayFor& change) : change_(change) {}

  std::expected<Frame, Fail> operator()(std::uint64_t, Frame upright) {
    const auto width = std::uint32_t(upright->width), height = std::uint32_t(upright->height);
    if (!made_) {
      auto checked = checked_change(change_, width, height);
      if (!checked) return std::unexpected(Fail::final_error(std::move(checked.error())));
      made_ = std::move(*checked);
      size_ = {width, height};
      if (made_->overlay.pixel_count() > 0)
        overlay_.emplace(made_->overlay, made_->box.width & ~1u, made_->box.height & ~1u,
                         YuvMatrix{upright->colorspace, upright->color_range == AVCOL_RANGE_JPEG});
      made_->overlay = {};  // converted: the RGBA is not needed any more
    }
    if (size_ != std::pair(width, height))
      return std::unexpected(Fail::final_error(EngineError::encode("frames changed size")));
    const bool lays = overlay_ && !overlay_->empty();
    auto cut = cut_planes(std::move(upright), made_->box, lays);
    if (cut && lays) overlay_->lay_over(**cut);
    return cut;
  }

 private:
  const CutAndOverlayFor& change_;
  std::optional<CutAndOverlay> made_;
  std::optional<YuvOverlay> overlay_;
  std::pair<std::uint32_t, std::uint32_t> size_;
};

// The re-encoding with `pictures` making the decoded frames upright and `change` changing them.
template <typename Pictures, typename Change>
std::expected<void, Fail> run_rewrite(const std::filesystem::path& source, const std::filesystem::path& destination,
                                      const std::filesystem::path& temporary, Change change,
                                      const ProgressFunction& progress) {
  const char* muxer = movie_muxer(destination);
  if (muxer == nullptr) return std::unexpected(Fail::declined("this container is left to ffmpeg"));
  auto movie = open_movie(source);
  if (!movie) return std::unexpected(std::move(movie.error()));
  auto reader = FrameReader::open(*movie);
  if (!reader) return std::unexpected(std::move(reader.error()));
  Pictures pictures(clockwise_turn(*movie->video));

  const double seconds = movie->input->duration > 0 ? double(movie->input->duration) / AV_TIME_BASE : 0;
  const double duration = std::max(seconds, 0.001);
  const std::int64_t start_pts = movie->video->start_time != AV_NOPTS_VALUE ? movie->video->start_time : 0;
  const AVRational time_base = movie->video->time_base;
  const AVRational rate = av_guess_frame_rate(movie->input.get(), movie->video, nullptr);
  const double frame_time = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0;

  // The first frame is read here, before any other thread runs: its change gives the writer its size.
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

  // How much of the movie is done once a frame is: up to where the frame ends.
  const auto done_at = [&](std::int64_t pts) {
    const double t = double(pts - start_pts) * av_q2d(time_base) + frame_time;
    return float(std::min(0.99, std::max(0.0, std::isfinite(t) ? t / duration : 0.0)));
  };
  const auto cancelled = [] { return Fail::final_error(EngineError::unsupported("cancelled")); };

  const std::int64_t first_pts = pts_of(***first);
  auto upright = pictures(std::move(**first));
  first->reset();
  if (!upright) return std::unexpected(std::move(upright.error()));
  auto out = change(0, std::move(*upright));
  if (!out) return std::unexpected(std::move(out.error()));
  auto encoder = Encoder::start(temporary, muxer, *movie, **out);
  if (!encoder) return std::unexpected(std::move(encoder.error()));
  for (Packet& packet : waiting)
    if (auto copied = encoder->sound(packet.get()); !copied) return copied;
  waiting.clear();
  if (auto written = encoder->picture(std::move(*out), first_pts); !written) return written;
  if (!progress(done_at(first_pts))) return std::unexpected(cancelled());

  using Picture = std::remove_cvref_t<decltype(*upright)>;
  Pipeline<Pictures, Picture> pipeline(*reader, pictures, *movie, *encoder);
  std::uint64_t index = 0;
  for (typename Pipeline<Pictures, Picture>::Read item; pipeline.read().pop(item);) {
    if (auto* packet = std::get_if<Packet>(&item)) {
      pipeline.to_write().push(std::move(*packet));
      continue;
    }
    auto& next = std::get<Timed<Picture>>(item);
    auto changed = change(++index, std::move(next.picture));
    if (!changed) {
      pipeline.fail(std::move(changed.error()));
      break;
    }
    if (!pipeline.to_write().push(Timed<Frame>{std::move(*changed), next.pts})) break;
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

// Whether the picture is stored in YUV with 4:2:0 colour, at any depth; a movie that cannot be read
// here fails again where it is opened for the re-encoding.
bool stored_in_yuv420(const std::filesystem::path& source) {
  auto movie = open_movie(source);
  if (!movie) return true;
  const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(AVPixelFormat(movie->video->codecpar->format));
  return described != nullptr && !is_rgb(AVPixelFormat(movie->video->codecpar->format)) &&
         described->nb_components >= 3 && described->log2_chroma_w == 1 && described->log2_chroma_h == 1;
}

}  // namespace

std::expected<void, Fail> rewrite(const std::filesystem::path& source,
                                  const std::filesystem::path& destination,
                                  const std::filesystem::path& temporary, const FrameFunction& frame,
                                  const ProgressFunction& progress) {
  return run_rewrite<RgbaPictures>(source, destination, temporary, RgbaChange(frame), progress);
}

std::expected<void, Fail> rewrite_planar(const std::filesystem::path& source,
                                         const std::filesystem::path& destination,
                                         const std::filesystem::path& temporary, const CutAndOverlayFor& change,
                                         const ProgressFunction& progress) {
  if (!stored_in_yuv420(source)) {
    // Converted to 4:2:0 before the cut, the colour would be resampled twice at an odd corner; the
    // RGBA way resamples it once.
    const FrameFunction frames = rgba_frames(change);
    return rewrite(source, destination, temporary, frames, progress);
  }
  return run_rewrite<YuvPictures>(source, destination, temporary, PlanarChange(change), progress);
}

namespace {

// The box of an upright frame W x H that a crop keeps: its size the largest even one not above the
// part (at least 2), its corner the part's corner rounded, moved in where the box would stick out.
PixelBox crop_box(const CropRect& rect, std::uint32_t frame_width, std::uint32_t frame_height) {
  const auto even_part = [](double part) { return std::max(2.0, 2 * std::floor(part / 2)); };
  const std::uint32_t width = std::uint32_t(std::min<double>(even_part(rect.width * frame_width), frame_width));
  const std::uint32_t height =
      std::uint32_t(std::min<double>(even_part(rect.height * frame_height), frame_height));
  const std::uint32_t left = std::min(std::uint32_t(std::lround(rect.x * frame_width)), frame_width - width);
  const std::uint32_t top = std::min(std::uint32_t(std::lround(rect.y * frame_height)), frame_height - height);
  return {left, top, width, height};
}

}  // namespace

std::expected<void, Fail> crop(const std::filesystem::path& source, const std::filesystem::path& output,
                               const CropRect& rect) {
  {
    auto movie = open_movie(source);
    if (!movie) return std::unexpected(std::move(movie.error()));
    if (clockwise_turn(*movie->video) != 0) return std::unexpected(Fail::declined("the video is turned"));
  }
  return rewrite_planar(
      source, output, output,
      [&rect](std::uint32_t width, std::uint32_t height) -> std::expected<CutAndOverlay, EngineError> {
        if (width < 2 || height < 2)
          return std::unexpected(EngineError::unsupported("the video is too small to crop"));
        return CutAndOverlay{crop_box(rect, width, height), {}};
      },
      [](float) { return true; });
}

}  // namespace lv_media::libav
