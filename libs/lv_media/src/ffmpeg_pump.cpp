// Re-encoding frame by frame: one ffmpeg decodes the source into raw RGBA on a pipe, each frame goes
// through the caller's function, and a second ffmpeg encodes the answers from another pipe. Only one
// frame is in flight. Neither child outlives the pump, whichever way it ends.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <thread>

#include "ffmpeg_runs.hpp"

namespace lv_media {
namespace {

// A frame's size in pixels. Raw frames on a pipe carry no size, so each side of the pump must keep
// to one Shape for its whole run.
struct Shape {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Shape&) const = default;
};

// The running encoder. Its error output is drained on a thread of its own from the start: a child
// that fills the pipe with messages would otherwise stop taking frames, and we would wait for it
// forever.
class Writer {
 public:
  Writer(Child child, Shape shape) : child_(std::move(child)), shape_(shape) {
    // The thread holds `this`, so a Writer must stay where it was built; with copying deleted it
    // cannot be moved either. The thread also owns the descriptor and closes it.
    drain_ = std::thread([this, fd = child_.take_error()] {
      std::uint8_t buffer[16384];
      for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        tail_.add({buffer, std::size_t(n)});
      }
      ::close(fd);
    });
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  // The kill comes first: it closes the encoder's end of the error pipe, which lets the thread's
  // read end. Joining while the encoder still runs could block for good. After finish the thread
  // is already joined, hence the joinable test.
  ~Writer() {
    child_.kill_and_wait();
    if (drain_.joinable()) drain_.join();
  }

  Shape shape() const { return shape_; }
  int input() const { return child_.input(); }

  // Closes the input and lets the encoder finish; its error output is then read to the end.
  std::optional<int> finish(const std::filesystem::path& output, std::chrono::milliseconds stall) {
    // The end of its input is what tells the encoder that no more frames will come; without it the
    // wait below could only run into the stall limit.
    child_.close_input();
    std::optional<int> status = wait_while_growing(output, stall);
    // No status means that the encoder stalled. It has to be gone before the join, or the thread
    // could go on reading.
    if (!status) child_.kill_and_wait();
    if (drain_.joinable()) drain_.join();
    return status;
  }
  // Call it only after finish: until the drain thread is joined, it may still be adding to tail_.
  std::string error_line() const { return last_line(tail_.text()); }

 private:
  // Limits the time without growth, not the whole wait. If three waits of `stall` end at file
  // sizes of 4 MB, 9 MB and 9 MB, the third gives up. A file that is missing or still empty after
  // the first wait gives up at once.
  std::optional<int> wait_while_growing(const std::filesystem::path& output, std::chrono::milliseconds stall) {
    std::uintmax_t size = 0;
    for (;;) {
      if (auto status = child_.wait_for(stall)) return status;
      std::error_code error;
      const std::uintmax_t now = std::filesystem::file_size(output, error);
      if (error || now == size) return std::nullopt;
      size = now;
    }
  }

  Child child_;
  Shape shape_;
  Tail tail_;
  std::thread drain_;
};


}  // namespace

// Probes the rate and duration, takes the decoded size from the poster, then reads, converts and
// writes one frame at a time. The video is written to `temporary`; `destination` serves only to
// choose the container.
std::expected<void, EngineError> rewrite_ffmpeg(const std::filesystem::path& source,
                                                const std::filesystem::path& destination,
                                                const std::filesystem::path& temporary,
                                                const FrameFunction& frame, const ProgressFunction& progress,
                                                const FfmpegTimeouts& timeouts) {
  auto ffmpeg = ffmpeg_or("annotating this video needs ffmpeg (not found)");
  if (!ffmpeg) return std::unexpected(std::move(ffmpeg.error()));
  auto input = media_path(source);
  if (!input) return std::unexpected(std::move(input.error()));
  auto output = media_path(temporary);
  if (!output) return std::unexpected(std::move(output.error()));

  const ProbeFacts facts = probe_ffmpeg(*ffmpeg, *input, timeouts);
  // A rate that is not finite or lies below 1 becomes 30. The value is used both for encoding and
  // for estimating the number of frames.
  const double fps = std::isfinite(facts.fps) && facts.fps >= 1 ? facts.fps : 30;
  auto poster = poster_ffmpeg(*input, timeouts);
  if (!poster) return std::unexpected(std::move(poster.error()));
  const Shape decoded{poster->width, poster->height};
  poster->rgba = {};

  auto decoder = Child::start(*ffmpeg, ffmpeg_args::decoder(*input), {.output = true});
  if (!decoder) return std::unexpected(EngineError::io(std::move(decoder.error())));
  // Widened before multiplying, so that the product is not cut to 32 bits. A 1920x1080 frame takes
  // 8294400 bytes.
  const std::uint64_t frame_bytes = std::uint64_t{decoded.width} * decoded.height * 4;
  std::vector<std::uint8_t> buffer(frame_bytes);
  // At least 1, so that a duration of 0 causes no division by zero below; 10.5 s at 30 fps gives
  // 315.
  const double expected_frames = std::max(1.0, std::round(facts.duration * fps));
  const std::string container = ffmpeg_container(destination);
  std::optional<Writer> writer;

  for (std::uint64_t index = 0;; ++index) {
    auto got = read_from_child(decoder->output(), buffer, timeouts.stall);
    if (!got && got.error().code == std::errc::timed_out)
      return std::unexpected(EngineError::decode("ffmpeg: no frame for " + seconds_text(timeouts.stall) + ", stopped"));
    if (!got) return std::unexpected(EngineError::io(std::move(got.error())));
    // The test for an empty buffer matters: a read of zero bytes would count as a full frame each
    // time and the loop would not end here.
    if (*got < buffer.size() || buffer.empty()) break;  // the end, perhaps in the middle of a frame

    // The frame takes a copy of the pixels, so `buffer` keeps its size for the next read.
    Raster decoded_frame{decoded.width, decoded.height, buffer};
    if (!decoded_frame.holds_its_pixels()) return std::unexpected(EngineError::decode("frame size mismatch"));
    auto answer = frame(index, std::move(decoded_frame));
    if (!answer) return std::unexpected(std::move(answer.error()));
    Raster out = trim_even(std::move(*answer));
    const Shape shape{out.width, out.height};
    if (shape.width == 0 || shape.height == 0) return std::unexpected(EngineError::encode("empty frame"));

    // Started only now, because the caller's function may answer with another size than it was
    // given, and the encoder must be told the size after trim_even.
    if (!writer) {
      auto encoder = encoder_for(*ffmpeg, container, timeouts);
      if (!encoder) return std::unexpected(std::move(encoder.error()));
      auto started = Child::start(
          *ffmpeg,
          ffmpeg_args::encoder(shape.width, shape.height, fps, *input, container, *encoder, *output),
          {.input = true, .error = true});
      if (!started) return std::unexpected(EngineError::io(std::move(started.error())));
      writer.emplace(std::move(*started), shape);
    } else if (writer->shape() != shape) {
      // The encoder splits its input by byte count alone, so one frame of another size would shift
      // all the following ones.
      return std::unexpected(EngineError::encode("frames changed size"));
    }

    if (auto written = write_to_child(writer->input(), out.rgba, timeouts.stall); !written) {
      if (written.error().code == std::errc::timed_out)
        return std::unexpected(
            EngineError::encode("ffmpeg: took no frame for " + seconds_text(timeouts.stall) + ", stopped"));
      // Called for its effect, not its status: it joins the drain thread, so that error_line can
      // give the encoder's own reason.
      writer->finish(*output, timeouts.stall);
      return std::unexpected(EngineError::encode("ffmpeg: " + writer->error_line()));
    }
    // Held at 0.99 because the frame count is an estimate and the encoder has yet to finish. With
    // 315 frames expected, index 62 gives 63 / 315 = 0.2.
    const float fraction = float(std::min(double(index + 1) / expected_frames, 0.99));
    if (!progress(fraction)) return std::unexpected(EngineError::unsupported("cancelled"));
  }

  decoder->kill_and_wait();
  if (!writer) return std::unexpected(EngineError::decode("the video has no frames"));
  const std::optional<int> status = writer->finish(*output, timeouts.stall);
  if (!status)
    return std::unexpected(EngineError::encode("ffmpeg: did not finish, no progress for " +
                                               seconds_text(timeouts.stall)));
  // WEXITSTATUS means something only after a normal exit, so WIFEXITED is asked first; an end by
  // signal is a failure too.
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
    return std::unexpected(EngineError::encode("ffmpeg: " + writer->error_line()));
  // The video is complete by now, so a false answer no longer cancels.
  progress(1.0f);
  return {};
}

}  // namespace lv_media
