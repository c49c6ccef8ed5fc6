#pragma once
// One take of a screen recording: a series of segments, each one movie in the take's private temporary
// folder, written by the in-process recorder (`ScreenStream`) where the display allows it, else by a run
// of the ffmpeg program. Pausing ends the running segment and resuming starts
// the next; changing whether the pointer shows does the same through the caller. At the end the kept
// segments are joined, cut to the wanted area and saved at the destination.
//
// A take is used by one thread at a time; every wait blocks that thread. A recorder never outlives the
// take, and never outlives this process either: it is started to die with it.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lv_capture/capture_error.hpp"
#include "lv_record/clock.hpp"
#include "lv_record/plan.hpp"

namespace lv_record {

using lv_capture::CaptureError;

struct Screen {
  std::optional<std::filesystem::path> ffmpeg;  // none: "ffmpeg is missing"
  std::string display;                          // the X display to grab, ":0"
  std::vector<lv_capture::DisplayRect> monitors;
  // Segments may be recorded inside this process. The ffmpeg program records them when this is false,
  // and for the rest of the take once the in-process recorder cannot start or loses the screen (no XShm,
  // a display on another machine, the screen resized or closed).
  bool in_process = true;
};

// The sound a segment records beside its pictures, mixed into its movie when it ends. A source that fails
// only loses that segment its sound: the pictures are kept.
struct Sound {
  bool system = false;                    // the computer's own sound
  std::optional<std::string> microphone;  // a source of `audio_inputs`
  friend bool operator==(const Sound&, const Sound&) = default;
};

struct Waits {
  // A recorder that ends within this time of its start did not start.
  std::chrono::milliseconds start_watch{700};
  // A recorder slow to write its first frame (a loaded machine) is waited for this long before its
  // movie's time is taken to begin now.
  std::chrono::milliseconds first_frame_limit{5000};
  // How long a recorder may take to close its movie after the interrupt before it is killed.
  std::chrono::milliseconds finish_limit{20'000};
  std::chrono::milliseconds poll{50};
};

// Join: the parts in order into the output. Cut: the input's crop (fractions) into the output. Each
// answers an error text on failure.
using Join = std::function<std::expected<void, std::string>(std::span<const std::filesystem::path> parts,
                                                            const std::filesystem::path& output)>;
using Cut = std::function<std::expected<void, std::string>(const std::filesystem::path& input,
                                                           const std::filesystem::path& output, const Rect& crop)>;

class Recording {
 public:
  // Creates the take, paused: the first `resume` starts segment 0. Fails when the area lies on no
  // monitor or is smaller than 2 by 2 pixels, without a display or ffmpeg, or without a temporary folder.
  static std::expected<Recording, CaptureError> start(const Rect& wanted, bool show_pointer, Screen screen,
                                                      Waits waits = {});

  Recording(Recording&&) noexcept;
  Recording& operator=(Recording&&) noexcept;
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;
  // Kills a running recorder and removes the temporary folder.
  ~Recording();

  // Ends the running segment and keeps it; nothing when none runs.
  std::expected<void, CaptureError> pause();
  // Starts the next segment when none runs.
  std::expected<void, CaptureError> resume();
  // Adopted by the next segment; a running one is not touched.
  void set_pointer(bool show_pointer);
  bool shows_pointer() const;
  // A shown pointer drawn big; taken up at once by the in-process recorder.
  void set_big_pointer(bool big);
  // The in-process recorder draws the pointer into its frames: the desktop's own pointer is then to be
  // left as it is. False once the ffmpeg program records, which records the pointer the desktop shows.
  bool draws_pointer() const;
  // The studio's blur boxes, in root-window pixels: blurred in every frame of the in-process recorder
  // from its next frame on.
  void set_blur(std::span<const Rect> boxes);
  // Adopted by the next segment, like the pointer.
  void set_sound(Sound sound);

  bool is_recording() const;
  // When the running segment's first frame was taken: where its movie's time begins.
  std::optional<Instant> segment_started() const;
  // The recorder of the running segment ended by itself (or its state cannot be read).
  bool has_exited();
  // Names the recorder, `message` and the last lines of the recorder's log.
  CaptureError failure(const std::string& message) const;

  // The length of the movie of the segment last kept, when its header says.
  std::optional<std::chrono::nanoseconds> last_part_length() const;

  const Target& target() const;
  std::span<const std::filesystem::path> parts() const;
  const std::filesystem::path& folder() const;

  // Ends the take: the running segment is ended, the parts joined and cut and the movie saved at
  // `destination`. When anything was recorded and saving it fails, the temporary folder with the parts
  // is kept and the error names it; otherwise the folder goes.
  std::expected<void, CaptureError> finish(const std::filesystem::path& destination, const Join& join,
                                           const Cut& cut) &&;

  struct Take;

 private:
  explicit Recording(std::unique_ptr<Take> take);
  std::unique_ptr<Take> take_;
};

// Renames `source` to `destination`, or copies it where renaming cannot (another file system).
std::expected<void, CaptureError> save(const std::filesystem::path& source, const std::filesystem::path& destination);

// "{stem}.{extension}" in `folder`, or "{stem} ({n}).{extension}" with the first n from 2 whose path is
// free.
std::filesystem::path free_path(const std::filesystem::path& folder, const std::string& stem,
                                const std::string& extension);

}  // namespace lv_record
