#include "lv_record/screen_stream.hpp"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "encode_queue.hpp"
#include "frame_paint.hpp"
#include "yuv_frame.hpp"

namespace lv_record {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;
constexpr std::int64_t kFramesPerSecond = 30;

}  // namespace

struct ScreenStream::Running {
  struct ScalerFreer {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
  };

  std::unique_ptr<PictureSource> source;
  fs::path movie;
  std::unique_ptr<SwsContext, ScalerFreer> scaler;
  // The screen as read, blurred, without the pointer: what a frame with only a moved pointer starts from.
  YuvFrame clean;
  // A run of changed rows is converted apart, with rows around it, and only its own join the clean frame.
  std::unique_ptr<SwsContext, ScalerFreer> band_scaler;
  YuvFrame band;
  PointerPicture pointer;
  std::optional<PixelBox> pointer_drawn;

  mutable std::mutex mutex;
  std::condition_variable wake;
  StreamSettings settings;
  bool settings_changed = true;
  bool stopping = false;
  std::optional<Instant> first;
  std::optional<Instant> last_written;
  // The tick the movie ends on, once chosen: no frame is made from it on.
  std::optional<Instant> ends;
  std::optional<Instant> lost_at;
  std::optional<std::string> lost;
  std::unique_ptr<EncodeQueue> encoding;
  std::thread thread;

  Running(std::unique_ptr<PictureSource> from, fs::path path, StreamSettings wanted)
      : source(std::move(from)), movie(std::move(path)), settings(std::move(wanted)) {}

  void stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }

  void lose(std::string why, Instant at) {
    std::lock_guard lock(mutex);
    lost = std::move(why);
    lost_at = at;
  }

  // Turns the rows of the pixels last read that changed into the clean frame, with the blur boxes over
  // them. The clean frame is never handed to the encoder, so its pixels are its own.
  void convert(std::span<const std::uint8_t> pixels, Rows changed, const StreamSettings& now) {
    const PixelBox area = source->area();
    std::vector<PixelBox> boxes;
    for (const PixelBox& box : now.blur)
      if (auto inside = lv_record::clip(box, {area.w, area.h})) boxes.push_back(*inside);
    const Rows rows = rows_to_convert(changed, boxes, area.h);
    if (rows.count == 0) return;
    if (rows.count == area.h || !convert_band(pixels, rows)) {
      const std::uint8_t* planes[1] = {pixels.data()};
      const int pitches[1] = {area.w * 4};
      sws_scale(scaler.get(), planes, pitches, 0, area.h, clean->data, clean->linesize);
    }
    for (const PixelBox& box : boxes)
      if (box.y < rows.first + rows.count && rows.first < box.y + box.h) blur_box(*clean, box);
  }

  // The scaler's colour filter reaches rows up and down (and a band only a few rows high is filtered
  // otherwise), and its dither repeats every 8 rows of colour: the band starts on a multiple of 16 at
  // least 16 rows above, and ends 16 below. Its own rows then come out byte for byte as a conversion of
  // the whole screen gives them, wherever they lie. False when no scaler can be had.
  bool convert_band(std::span<const std::uint8_t> pixels, Rows rows) {
    constexpr int reach = 16;
    const PixelBox area = source->area();
    const int from = std::max(0, (rows.first - reach) / 16 * 16);
    const int to = std::min(area.h, rows.first + rows.count + reach);
    band_scaler.reset(sws_getCachedContext(band_scaler.release(), area.w, to - from, AV_PIX_FMT_BGR0, area.w, to - from,
                                           AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!band_scaler) return false;
    const std::uint8_t* planes[1] = {pixels.data() + std::size_t(from) * std::size_t(area.w) * 4};
    const int pitches[1] = {area.w * 4};
    sws_scale(band_scaler.get(), planes, pitches, 0, to - from, band->data, band->linesize);
    const auto copy_rows = [&](int plane, int first, int count, int width) {
      for (int y = first; y < first + count; ++y)
        std::memcpy(clean->data[plane] + std::ptrdiff_t(y) * clean->linesize[plane],
                    band->data[plane] + std::ptrdiff_t(y - (plane ? from / 2 : from)) * band->linesize[plane],
                    std::size_t(width));
    };
    copy_rows(0, rows.first, rows.count, area.w);
    for (int plane = 1; plane <= 2; ++plane) copy_rows(plane, rows.first / 2, rows.count / 2, area.w / 2);
    return true;
  }

  // Whether the pointer as it is now would be drawn elsewhere or otherwise than in the last frame.
  bool pointer_moved(const StreamSettings& now) {
    if (now.pointer == Pointer::hidden) return pointer_drawn.has_value();
    auto seen = source->pointer(pointer.serial);
    if (!seen) return pointer_drawn.has_value();
    if (!seen->pixels.empty() || seen->serial != pointer.serial) {
      pointer = std::move(*seen);
    } else {
      pointer.x = seen->x;
      pointer.y = seen->y;
    }
    return where_pointer(now) != pointer_drawn;
  }

  std::optional<PixelBox> where_pointer(const StreamSettings& now) const {
    if (now.pointer == Pointer::hidden || pointer.pixels.empty()) return std::nullopt;
    const PixelBox area = source->area();
    const double scale = now.pointer == Pointer::big ? now.big_scale : 1.0;
    const PixelBox box =
        pointer_box(pointer.x - area.x, pointer.y - area.y, pointer.w, pointer.h, pointer.hot_x, pointer.hot_y, scale);
    if (!clip(box, {area.w, area.h})) return std::nullopt;
    return box;
  }

  std::expected<void, std::string> write_frame(const StreamSettings& now, Instant at) {
    auto canvas = encoding->free_frame();
    if (!canvas) return std::unexpected(canvas.error());
    av_frame_copy(*canvas, clean.get());
    pointer_drawn = where_pointer(now);
    if (pointer_drawn) draw_over(**canvas, {pointer.w, pointer.h, pointer.pixels}, *pointer_drawn);
    encoding->push(*canvas, at - *first);
    return {};
  }

  // A change that the look before did not see goes on the tick nearest to the moment it was drawn,
  // which may be the tick before its look if no frame holds that one yet; anything else, or a source
  // that cannot tell, takes its own tick. Frames stay on the ticks: a movie whose frames leave them is
  // read at another rate, and parts joined after it drift. (A frame late on a loaded machine is no
  // still moment: its look saw the change go on.)
  Instant stamp(Instant due, Instant tick_before) const {
    const auto drawn = source->drawn_at();
    const bool nearer_before = drawn && last_written && *drawn > *last_written && *drawn < due &&
                               tick_before > *last_written && *drawn - tick_before < due - *drawn;
    return nearer_before ? tick_before : due;
  }

  void run(Instant begun) {
    // Ticks are counted whole from the start, so that no rounding adds up over a long take.
    const auto tick = [&](std::int64_t n) { return begun + std::chrono::nanoseconds(n * 1'000'000'000 / kFramesPerSecond); };
    std::optional<std::span<const std::uint8_t>> pixels;
    bool still = false;  // whether the last look found the screen unchanged
    for (std::int64_t n = 0;; ++n) {
      StreamSettings now;
      bool resettled = false;
      {
        std::unique_lock lock(mutex);
        if (wake.wait_until(lock, tick(n), [&] { return stopping; })) return;
        now = settings;
        resettled = std::exchange(settings_changed, false);
      }
      // A frame read late is not made up for: it takes the last tick that has come. Frames carry their
      // tick's moment, so that the movie keeps 30 frames a second to the sample.
      const std::int64_t come = (Steady::now() - begun).count() * kFramesPerSecond / 1'000'000'000;
      n = std::max(n, come);
      const Instant due = tick(n);
      const bool screen_changed = source->changed() || !pixels;
      const bool after_still = std::exchange(still, !screen_changed);
      Rows changed_rows;
      if (screen_changed) {
        changed_rows = pixels ? source->changed_rows() : Rows{0, source->area().h};
        auto grabbed = source->grab();
        if (!grabbed) return lose(grabbed.error(), due);
        pixels = *grabbed;
      }
      // Unchanged pixels are not converted again, and an unchanged picture makes no frame.
      if (resettled) changed_rows = {0, source->area().h};
      if (screen_changed || resettled) convert(*pixels, changed_rows, now);
      const bool pointer_changed = pointer_moved(now);
      if (!(screen_changed || resettled || pointer_changed)) continue;
      {
        // A frame at or after the end would outlast it by a fraction of a tick, and the parts joined
        // after it would leave the frames' clock.
        std::lock_guard lock(mutex);
        if (ends && due >= *ends) return;
        if (!first) first = due;
      }
      const Instant at = screen_changed && after_still && n > 0 ? stamp(due, tick(n - 1)) : due;
      if (auto written = write_frame(now, at); !written) return lose(written.error(), due);
      last_written = at;
    }
  }
};

std::expected<ScreenStream, std::string> ScreenStream::start(std::unique_ptr<PictureSource> source,
                                                             const fs::path& movie, StreamSettings settings) {
  const PixelBox area = source->area();
  std::error_code ignored;
  fs::remove(movie, ignored);
  auto encoder = FrameEncoder::open(movie, {area.w, area.h});
  if (!encoder) {
    fs::remove(movie, ignored);
    return std::unexpected(encoder.error());
  }
  auto running = std::make_unique<Running>(std::move(source), movie, std::move(settings));
  Running& r = *running;
  auto encoding = EncodeQueue::start(std::move(*encoder), {area.w, area.h});
  if (!encoding) {
    running.reset();
    fs::remove(movie, ignored);
    return std::unexpected(encoding.error());
  }
  r.encoding = std::move(*encoding);
  r.scaler.reset(sws_getContext(area.w, area.h, AV_PIX_FMT_BGR0, area.w, area.h, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                nullptr, nullptr, nullptr));
  r.clean = yuv_frame({area.w, area.h});
  r.band = yuv_frame({area.w, area.h});
  if (!r.scaler || !r.clean || !r.band) {
    running.reset();
    fs::remove(movie, ignored);
    return std::unexpected(std::string("video file: out of memory"));
  }
  touch(*r.clean);
  touch(*r.band);
  r.thread = std::thread([&r, begun = Steady::now()] { r.run(begun); });
  return ScreenStream(std::move(running));
}

ScreenStream::ScreenStream(std::unique_ptr<Running> running) : running_(std::move(running)) {}
ScreenStream::ScreenStream(ScreenStream&&) noexcept = default;
ScreenStream& ScreenStream::operator=(ScreenStream&&) noexcept = default;
ScreenStream::~ScreenStream() { (void)end(false); }

void ScreenStream::change(StreamSettings settings) {
  if (!running_) return;
  std::lock_guard lock(running_->mutex);
  if (settings == running_->settings) return;
  running_->settings = std::move(settings);
  running_->settings_changed = true;
}

std::optional<Instant> ScreenStream::first_frame() const {
  if (!running_) return std::nullopt;
  std::lock_guard lock(running_->mutex);
  return running_->first;
}

Instant ScreenStream::end_from(Instant at) {
  if (!running_) return at;
  // Chosen under the lock the frames are checked under: a frame whose tick came before is made, none after.
  std::lock_guard lock(running_->mutex);
  const std::optional<Instant> first = running_->first;
  if (!first || at <= *first) return *(running_->ends = at);
  const std::int64_t n = ((at - *first).count() * kFramesPerSecond + 999'999'999) / 1'000'000'000;
  return *(running_->ends = *first + std::chrono::nanoseconds(n * 1'000'000'000 / kFramesPerSecond));
}

std::optional<std::string> ScreenStream::lost() const {
  if (!running_) return std::nullopt;
  std::lock_guard lock(running_->mutex);
  return running_->lost;
}

std::expected<void, std::string> ScreenStream::end(bool keep, Instant at) {
  if (!running_) return {};
  std::unique_ptr<Running> running = std::move(running_);
  running->stop();
  const fs::path movie = running->movie;
  std::error_code ignored;
  if (!keep || !running->first) {
    running.reset();  // closes the movie's file before it goes
    fs::remove(movie, ignored);
    if (!keep) return {};
    return std::unexpected(std::string("no picture arrived"));
  }
  if (running->lost_at) at = std::min(at, *running->lost_at);
  auto closed = running->encoding->close(std::max(at, *running->first) - *running->first);
  if (!closed) fs::remove(movie, ignored);
  return closed;
}

}  // namespace lv_record
