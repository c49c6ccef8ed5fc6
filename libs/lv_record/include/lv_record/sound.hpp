#pragma once
// Sound for a take from the PulseAudio server (or PipeWire's PulseAudio service): the computer's own sound
// from the monitor of the default output, and microphones. A tap writes what its source delivers as raw
// 16-bit little-endian stereo at 48 kHz, and pads it with silence by the wall clock, so that a source
// that goes quiet (an idle monitor, an unplugged microphone) leaves a file as long as the time it ran:
// the mix aligns a tap with the pictures by its end, and a short tap would shift its sound.

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lv_record {

inline constexpr int tap_rate = 48000;
inline constexpr int tap_channels = 2;
inline constexpr int tap_frame_bytes = 2 * tap_channels;

struct AudioInput {
  std::string id;    // the source's name, as the server knows it
  std::string name;  // its description, for people
  friend bool operator==(const AudioInput&, const AudioInput&) = default;
};

// The microphones: every source but the monitors of outputs. Fails with "no PulseAudio server: {}"
// when none answers.
std::expected<std::vector<AudioInput>, std::string> audio_inputs();

class Tap {
 public:
  // Starts recording `source` (none: the monitor of the default output) into `path`, replacing any
  // file there. Fails when no server answers or the source cannot be recorded.
  static std::expected<Tap, std::string> start(const std::filesystem::path& path,
                                               const std::optional<std::string>& source = std::nullopt);

  Tap(Tap&&) noexcept;
  Tap& operator=(Tap&&) noexcept;
  ~Tap();  // ends a running tap, keeping what it wrote

  // Stops recording and pads the file to the time the tap ran; given `until`, the file ends at that
  // moment instead, cut or padded (the tap keeps its sound on steady_clock: a moment after its end
  // extends it with silence). With keep false the file is removed. A tap whose source never delivered
  // a sample (and was kept) fails with "no sound arrived", leaving the silence it was padded with.
  std::expected<void, std::string> end(bool keep, std::optional<std::chrono::steady_clock::time_point> until = {});

  const std::filesystem::path& path() const;

  struct Running;

 private:
  Tap(std::filesystem::path path, std::unique_ptr<Running> running);
  std::filesystem::path path_;
  std::unique_ptr<Running> running_;
};

// The length of a tap's file.
std::chrono::duration<double> tap_length(const std::filesystem::path& path);

}  // namespace lv_record
