#pragma once
// The in-process screen recorder: one segment of a take recorded from the X server inside this process
// and encoded as the ffmpeg program's recorder encodes. It reads the screen only when something in the
// area was drawn, draws the pointer itself (so the user's own pointer is never changed), blurs the
// studio's blur boxes in every frame, and stamps each frame with the moment it was read, on the same
// clock as the sound taps. A change after a still moment is stamped with the moment it was drawn, when
// the source tells: sound and picture are judged by where something begins, and a tick would leave it up
// to a frame late.
//
// A frame is written only when the picture changed; the movie's time begins at its first frame and
// ends at the moment given to `end`.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lv_record/clock.hpp"
#include "lv_record/frame_rules.hpp"
#include "lv_record/pointer.hpp"

namespace lv_record {

struct PointerPicture {
  int x = 0, y = 0;          // the hot spot, in root pixels
  unsigned long serial = 0;  // changes with the picture
  int w = 0, h = 0, hot_x = 0, hot_y = 0;
  std::vector<std::uint32_t> pixels;  // premultiplied ARGB; left empty when the serial is the one asked about
};

// Where the pictures come from: the X server, or a test's own.
class PictureSource {
 public:
  virtual ~PictureSource() = default;
  // The part of the root window that is read, in its pixels; its size is even.
  virtual PixelBox area() const = 0;
  // Whether anything in the area was drawn since the last `grab`.
  virtual bool changed() = 0;
  // The rows of the area that `grab` reads anew: those the last `changed` found drawn, or all of them
  // (the first grab, or a source that cannot tell).
  virtual Rows changed_rows() const { return {0, area().h}; }
  // The area's pixels, 32 bits each (B, G, R, unused), rows `area().w` pixels long, of which only the
  // changed rows were read again; valid until the next grab. An error ends the recording.
  virtual std::expected<std::span<const std::uint8_t>, std::string> grab() = 0;
  // When the first change that the last `changed` reported was drawn, if the source can tell.
  virtual std::optional<Instant> drawn_at() const { return std::nullopt; }
  // The pointer; its picture only when its serial differs from `known`.
  virtual std::optional<PointerPicture> pointer(unsigned long known) = 0;
};

// The part of the root window the recorder reads for `area` (root pixels): its corner rounded, its size
// made even.
PixelBox grabbed_area(const Rect& area);

// The X server's pictures of `area` on `display`. Fails, with the reason, without a display, without
// XShm or shared memory with the server (a display on another machine), or when the area is not on it.
std::expected<std::unique_ptr<PictureSource>, std::string> x11_pictures(const std::string& display, const Rect& area);

struct StreamSettings {
  Pointer pointer = Pointer::normal;
  // How many times its size a big pointer is drawn (`big_pointer_scale`).
  double big_scale = 3.0;
  std::vector<PixelBox> blur;  // frame pixels
  friend bool operator==(const StreamSettings&, const StreamSettings&) = default;
};

class ScreenStream {
 public:
  // Starts reading `source` 30 times a second into a new movie at `movie` (an earlier file there is
  // replaced). Fails with "video file: {}" when the movie cannot be made.
  static std::expected<ScreenStream, std::string> start(std::unique_ptr<PictureSource> source,
                                                        const std::filesystem::path& movie, StreamSettings settings);

  ScreenStream(ScreenStream&&) noexcept;
  ScreenStream& operator=(ScreenStream&&) noexcept;
  // Ends a running stream without keeping its movie.
  ~ScreenStream();

  // Taken up by the next frame: the pointer's mode and the blur boxes change without a new segment.
  void change(StreamSettings settings);

  // The moment the first frame was read, once it was.
  std::optional<Instant> first_frame() const;
  // Ends the movie on the first tick of the frames' clock (30 a second from the first frame) at or after
  // `at`, or at `at` itself before the first frame, and returns that moment: no frame is made from it on.
  // A movie ended on a tick lasts a whole number of frames, so joined movies keep one steady rate.
  Instant end_from(Instant at);
  // Why the stream stopped by itself (the display closed, the screen changed size, the movie could not
  // be written), once it did; the frames up to then are kept by `end`.
  std::optional<std::string> lost() const;

  // Stops reading and finishes the movie, ending it at `at` (or where the stream was lost, if earlier),
  // or removes it (keep false). A kept stream without a frame fails with "no picture arrived" and leaves
  // no file. A second call does nothing and succeeds.
  std::expected<void, std::string> end(bool keep, Instant at = std::chrono::steady_clock::now());

  struct Running;

 private:
  explicit ScreenStream(std::unique_ptr<Running> running);
  std::unique_ptr<Running> running_;
};

}  // namespace lv_record
