/*
 * Records an area of the screen as a take: a row of movie parts in a temporary folder, which are
 * joined, cut and moved to their destination at the end. Recording is a handle on a Take, which
 * holds all the state. Recording::start() only checks and prepares; resume() begins a part through
 * spawn(), which starts the sound taps and then either the in-process stream or the ffmpeg
 * program. pause() and finish() close the part through end_segment(), which mixes in the sound and
 * adds the file to the finished parts. When the stream cannot start or loses the screen, the take
 * goes on with the ffmpeg program.
 */
#include "lv_record/recording.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "log_tail.hpp"
#include "lv_record/mix.hpp"
#include "lv_record/screen_stream.hpp"
#include "lv_record/sound.hpp"
#include "lv_record/x11_cursor.hpp"
#include "movie_length.hpp"
#include "lv_base/private_temp.hpp"
#include "recorder_process.hpp"

namespace lv_record {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

CaptureError failed(std::string text) { return CaptureError::failed(std::move(text)); }
CaptureError unavailable(std::string text) { return {CaptureError::Kind::unavailable, std::move(text)}; }

// The in-process recorder's name in its messages.
constexpr const char* kStreamName = "XShm";

std::expected<fs::path, CaptureError> make_take_folder() {
  auto base = lv_base::private_temp_base();
  if (!base) return std::unexpected(failed(fmt::format("cannot create a temporary folder: {}", base.error().message)));
  // mkdtemp() writes the real name over the X's, so the string must be writable and holds the
  // folder's path afterwards.
  std::string pattern = (*base / "lv-record-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    return std::unexpected(failed(fmt::format("cannot create a temporary folder: {}", std::strerror(errno))));
  return fs::path(pattern);
}

// Serves two checks: that the ffmpeg program has begun to write its movie, and that a part is
// worth keeping once it has ended. A missing file counts as empty.
bool has_bytes(const fs::path& file) {
  struct stat status {};
  return ::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
}

}  // namespace

// `segment` is the file of the current part, `parts` the finished ones. `runner` and `stream` are
// the two ways to record, and at most one of them is set; both are empty between parts.
struct Recording::Take {
  Screen screen;
  Waits waits;
  Target target;
  bool show_pointer = true;
  bool big_pointer = false;
  StreamSettings stream_settings;
  std::optional<ScreenStream> stream;
  Plan plan;
  fs::path dir;
  fs::path log;
  fs::path segment;
  std::vector<fs::path> parts;
  std::optional<RecorderProcess> runner;
  // When the current part's first frame came, or the nearest guess; empty once the part has ended.
  std::optional<Instant> started;
  std::optional<std::chrono::nanoseconds> last_part_length;
  bool keep_dir = false;
  Sound sound;
  std::vector<Tap> taps;

  ~Take() {
    // Both recorders write into the folder, so they end before it is removed.
    runner.reset();  // kills one that still runs
    stream.reset();
    std::error_code ignored;
    if (!keep_dir && !dir.empty()) fs::remove_all(dir, ignored);
  }

  // The plan is made from the pointer setting and the segment's path, so it has to be made anew
  // when either changes.
  void replan() { plan = lv_record::plan(*screen.ffmpeg, screen.display, target.area, show_pointer, segment); }

  CaptureError failure(const std::string& message) const {
    const std::string tail = log_tail(log);
    return failed(tail.empty() ? fmt::format("{} {}", plan.name, message)
                               : fmt::format("{} {}: {}", plan.name, message, tail));
  }

  std::expected<void, CaptureError> spawn() {
    // Numbered by the finished parts: with two of them kept, the next is part-2.mov. A part that
    // failed was never added, so its number is used again.
    segment = dir / fmt::format("part-{}.mov", parts.size());
    replan();
    // What an earlier try under this number left would look like this try's first frame.
    std::error_code ignored;
    fs::remove(segment, ignored);
    fs::remove(plan.report, ignored);
    start_taps();
    auto started_recorder = screen.in_process ? start_stream() : start_recorder();
    if (!started_recorder) end_taps(false);
    return started_recorder;
  }

  std::expected<void, CaptureError> start_recorder() {
    // One log serves all parts of the take, hence the appending. The child has its own copy of the
    // descriptor once start() returns, so this one is closed straight after.
    const int log_fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (log_fd < 0) return std::unexpected(failed(fmt::format("cannot create a log file: {}", std::strerror(errno))));
    auto process = RecorderProcess::start(plan.program, plan.args, log_fd, plan.environment);
    ::close(log_fd);
    if (!process) {
      if (process.error().is_not_found()) return std::unexpected(unavailable(fmt::format("{} is missing", plan.name)));
      return std::unexpected(failed(fmt::format("cannot start {}: {}", plan.name, process.error().message)));
    }
    runner.emplace(std::move(*process));
    started.reset();
    const auto from = Steady::now();
    for (;;) {
      if (runner->has_exited()) return std::unexpected(failure("stopped as soon as it started"));
      const auto now = Steady::now();
      if (!started && has_bytes(segment)) started = now;
      // Watches for at least `start_watch`, to catch a recorder that dies early, then on until the
      // first frame or its limit. With a watch of 300 ms and a limit of 5 s, a frame at 120 ms
      // ends the loop at about 300 ms, and no frame at all ends it at about 5 s.
      if (now - from >= waits.start_watch && (started || now - from >= waits.first_frame_limit)) break;
      // Finer while the first frame is awaited: its moment is where the movie's time begins.
      std::this_thread::sleep_for(started ? waits.poll : std::min(waits.poll, std::chrono::milliseconds(10)));
    }
    // A late first frame is no failure: the present moment stands in for it, and end_segment()
    // still refuses a part without bytes.
    if (!started) started = Steady::now();
    return {};
  }

  // The rest of the take goes to the ffmpeg program.
  void fall_back(const std::string& why) {
    std::fprintf(stderr, "recording: the ffmpeg program records from here on: %s\n", why.c_str());
    // Not set back during the take, so later parts go straight to start_recorder() and
    // draws_pointer() answers false.
    screen.in_process = false;
  }

  // Both ways to fail here end in start_recorder(), with the plan and the taps that spawn() has
  // already made, so the caller sees an error only when the ffmpeg program fails too.
  std::expected<void, CaptureError> start_stream() {
    auto source = x11_pictures(screen.display, target.area);
    if (!source) {
      fall_back(source.error());
      return start_recorder();
    }
    auto started_stream = ScreenStream::start(std::move(*source), segment, stream_settings);
    if (!started_stream) {
      fall_back(started_stream.error());
      return start_recorder();
    }
    stream.emplace(std::move(*started_stream));
    const auto from = Steady::now();
    // A stream that is lost this early still counts as started; the next has_exited() sees the
    // loss and replaces it.
    while (!stream->first_frame() && !stream->lost() && Steady::now() - from < waits.first_frame_limit)
      std::this_thread::sleep_for(std::min(waits.poll, std::chrono::milliseconds(10)));
    started = stream->first_frame().value_or(Steady::now());
    return {};
  }

  std::expected<void, CaptureError> end_stream() {
    // The movie ends on a tick of its frames, and the sound taps end there too, so that the two line up
    // by their ends to the sample.
    const Instant end_at = stream->end_from(Steady::now());
    std::this_thread::sleep_until(end_at);
    // No end time is passed, as the sleep has just brought the taps up to `end_at`.
    std::vector<fs::path> sounds = stop_taps();
    auto ended = stream->end(true, end_at);
    // Cleared before the result is looked at, so that after a failed end resume() can begin a new
    // part.
    stream.reset();
    started.reset();
    if (!ended) return std::unexpected(failed(fmt::format("{}: {}", kStreamName, ended.error())));
    keep_segment(sounds);
    return {};
  }

  void keep_segment(std::span<const fs::path> sounds) {
    // Mixing comes first: it names its file by the number of finished parts, which the next line
    // raises, and it replaces the segment whose length is then measured.
    mix_into_segment(sounds);
    parts.push_back(segment);
    last_part_length = movie_length(segment);
  }

  // A stream that lost the screen keeps what it recorded, and the ffmpeg program takes over.
  std::expected<void, CaptureError> replace_lost_stream() {
    // Copied, because end_stream() destroys the stream that holds the text.
    const std::string why = *stream->lost();
    if (auto kept = end_stream(); !kept)
      std::fprintf(stderr, "recording: a part is lost: %s\n", kept.error().detail.c_str());
    fall_back(why);
    return spawn();
  }

  void change_stream() {
    // Hiding wins over the big pointer. The settings are kept even while no stream runs, and the
    // next one starts with them.
    stream_settings.pointer = !show_pointer ? Pointer::hidden : big_pointer ? Pointer::big : Pointer::normal;
    if (stream) stream->change(stream_settings);
  }

  // Needs a running part: without a stream, `runner` is used unchecked. On every failure the taps
  // are dropped and the recorder is cleared, so the take can go on with another part.
  std::expected<void, CaptureError> end_segment() {
    if (stream) return end_stream();
    // Noted before the wait, which may last up to `finish_limit`; it is the sound's end when
    // sound_end() cannot tell.
    const Instant interrupted = Steady::now();
    const bool ended = runner->has_exited();
    if (!ended) {
      runner->interrupt();
      if (!runner->wait_for(waits.finish_limit, waits.poll)) {
        runner.reset();  // killed
        started.reset();
        end_taps(false);
        return std::unexpected(failed(fmt::format("{} did not finish the video", plan.name)));
      }
    }
    runner.reset();
    started.reset();
    // The child's exit status is not looked at: a file with bytes is the test, so a recorder that
    // stopped by itself still leaves its part.
    if (!has_bytes(segment)) {
      end_taps(false);
      return std::unexpected(failure("produced no video"));
    }
    // The sound ends where the pictures say, not at the interrupt, the mix aligning the two by their
    // ends: a loaded recorder goes on grabbing for a while after the interrupt, and one that stopped
    // by itself stopped earlier.
    keep_segment(stop_taps(sound_end().value_or(interrupted)));
    return {};
  }

  // Where the recorder's sound ends on the taps' clock; none when its report or movie does not say.
  std::optional<Instant> sound_end() const {
    const auto first = first_grab(plan.report);
    const auto length = movie_length(segment);
    if (!first || !length) return std::nullopt;
    return lv_record::sound_end(*first, *length, Steady::now(), std::chrono::system_clock::now());
  }

  // Just before the recorder, so each tap runs at least as long as the segment's pictures.
  void start_taps() {
    end_taps(false);
    std::vector<std::pair<std::string, std::optional<std::string>>> sources;
    if (sound.system) sources.emplace_back("system", std::nullopt);
    // `sound.microphone` is both the switch and the source: without a value no microphone is
    // tapped.
    if (sound.microphone) sources.emplace_back("microphone", sound.microphone);
    for (const auto& [name, source] : sources) {
      auto tap = Tap::start(dir / fmt::format("part-{}.{}.pcm", parts.size(), name), source);
      // A tap that does not start costs the part only that sound, never its pictures.
      if (tap) taps.push_back(std::move(*tap));
      else std::fprintf(stderr, "recording: no %s sound in this part: %s\n", name.c_str(), tap.error().c_str());
    }
  }

  void end_taps(bool keep) {
    for (Tap& tap : taps) (void)tap.end(keep);
    taps.clear();
  }

  // The files of the taps that recorded something, ending at `until` when given.
  std::vector<fs::path> stop_taps(std::optional<Instant> until = std::nullopt) {
    std::vector<fs::path> kept;
    for (Tap& tap : taps) {
      auto ended = tap.end(true, until);
      if (ended) kept.push_back(tap.path());
      else std::fprintf(stderr, "recording: a sound of this part is lost: %s\n", ended.error().c_str());
    }
    taps.clear();
    return kept;
  }

  // The segment keeps its pictures whatever happens to its sound.
  void mix_into_segment(std::span<const fs::path> kept) {
    if (kept.empty()) return;
    // Mixed into a file of its own and then renamed over the segment, so a failed mix leaves the
    // segment as it was.
    const fs::path mixed = dir / fmt::format("part-{}.mixed.mov", parts.size());
    auto done = mix(*screen.ffmpeg, segment, kept, mixed);
    std::error_code error;
    if (done) fs::rename(mixed, segment, error);
    if (!done || error)
      std::fprintf(stderr, "recording: the sound of this part is lost: %s\n",
                   done ? error.message().c_str() : done.error().c_str());
  }

  // From here on the parts are the user's only copy: a failure keeps them and says where they are.
  CaptureError keeping_parts(CaptureError error) {
    keep_dir = true;
    error.detail += fmt::format("; the recording is kept in {}", dir.string());
    return error;
  }
};

std::expected<Recording, CaptureError> Recording::start(const Rect& wanted, bool show_pointer, Screen screen,
                                                        Waits waits) {
  if (!(wanted.w >= 2 && wanted.h >= 2))
    return std::unexpected(failed(fmt::format("the area of {}x{} pixels is too small to record", wanted.w, wanted.h)));
  if (!screen.ffmpeg) return std::unexpected(unavailable("ffmpeg is missing"));
  if (screen.display.empty()) return std::unexpected(unavailable("no X display"));
  auto target = choose_target(wanted, screen.monitors);
  if (!target) return std::unexpected(unavailable("no screen found"));
  // Made after the checks, so a refused start leaves no folder behind. Once it is in `take->dir`,
  // ~Take() sees to its removal.
  auto dir = make_take_folder();
  if (!dir) return std::unexpected(dir.error());
  auto take = std::make_unique<Take>();
  take->screen = std::move(screen);
  take->waits = waits;
  take->target = *target;
  take->show_pointer = show_pointer;
  take->change_stream();
  take->dir = *dir;
  take->log = *dir / "recorder.log";
  take->segment = *dir / "part-0.mov";
  // spawn() plans again for each part, but failure() reads the plan's name even when no part was
  // ever started.
  take->replan();
  return Recording(std::move(take));
}

Recording::Recording(std::unique_ptr<Take> take) : take_(std::move(take)) {}
// Defaulted here because unique_ptr needs the complete Take to delete it. A moved-from Recording
// has no take, and its other methods must not be called.
Recording::Recording(Recording&&) noexcept = default;
Recording& Recording::operator=(Recording&&) noexcept = default;
Recording::~Recording() = default;

// Without a running part this does nothing and succeeds, so pausing twice is allowed. When it
// fails, the current part is lost but the earlier ones stay.
std::expected<void, CaptureError> Recording::pause() {
  if (!take_->runner && !take_->stream) return {};
  return take_->end_segment();
}

std::expected<void, CaptureError> Recording::resume() {
  if (take_->runner || take_->stream) return {};
  return take_->spawn();
}

// A running stream is told at once. A running ffmpeg program keeps the arguments it was started
// with, so there the change shows from the next part.
void Recording::set_pointer(bool show_pointer) {
  if (show_pointer == take_->show_pointer) return;
  take_->show_pointer = show_pointer;
  take_->replan();
  take_->change_stream();
}

void Recording::set_big_pointer(bool big) {
  // The cursor is measured only when the big pointer goes from off to on, and before
  // change_stream() passes the scale on. If its size cannot be read, the scale is worked out
  // without one.
  if (big && !take_->big_pointer) {
    const auto cursor = x11_cursor_size();
    take_->stream_settings.big_scale =
        cursor ? big_pointer_scale(cursor->standard(), cursor->current()) : big_pointer_scale(std::nullopt, std::nullopt);
  }
  take_->big_pointer = big;
  take_->change_stream();
}

bool Recording::draws_pointer() const { return take_->screen.in_process; }

// The boxes are moved from the screen's origin to that of the grabbed area: if that begins at
// (100, 50), a box at (140, 80) goes to (40, 30) in the frame. The new list replaces the old one,
// and boxes that get no place in the frame are left out.
void Recording::set_blur(std::span<const Rect> boxes) {
  Take& take = *take_;
  const PixelBox grabbed = grabbed_area(take.target.area);
  std::vector<PixelBox> in_frame;
  for (const Rect& box : boxes) {
    auto placed = blur_in_frame(box, -grabbed.x, -grabbed.y, 1, {grabbed.w, grabbed.h});
    if (placed) in_frame.push_back(*placed);
  }
  take.stream_settings.blur = std::move(in_frame);
  take.change_stream();
}

bool Recording::shows_pointer() const { return take_->show_pointer; }
// Taps are started with each part, so a change during one counts from the next.
void Recording::set_sound(Sound sound) { take_->sound = std::move(sound); }
// Stays true after the ffmpeg program has ended by itself, until pause() or finish() collects its
// part; has_exited() tells that case.
bool Recording::is_recording() const { return take_->runner.has_value() || take_->stream.has_value(); }
std::optional<Instant> Recording::segment_started() const { return take_->started; }
// More than a question: a lost stream is ended and its part kept here, and an ffmpeg part is
// begun, so the call can take a while. It then answers true only if that new part did not start.
bool Recording::has_exited() {
  if (take_->stream && take_->stream->lost()) return !take_->replace_lost_stream();
  return take_->runner && take_->runner->has_exited();
}
CaptureError Recording::failure(const std::string& message) const { return take_->failure(message); }
std::optional<std::chrono::nanoseconds> Recording::last_part_length() const { return take_->last_part_length; }
const Target& Recording::target() const { return take_->target; }
std::span<const fs::path> Recording::parts() const { return take_->parts; }
const fs::path& Recording::folder() const { return take_->dir; }

std::expected<void, CaptureError> Recording::finish(const fs::path& destination, const Join& join,
                                                    const Cut& cut) && {
  // Held in a local, so every return runs ~Take() and removes the folder, unless keeping_parts()
  // has marked it to stay.
  const std::unique_ptr<Take> take = std::move(take_);
  if (take->runner || take->stream) {
    auto ended = take->end_segment();
    if (!ended) {
      if (take->parts.empty()) return std::unexpected(ended.error());
      // The earlier parts are still a recording: save them rather than lose them with the last one.
      std::fprintf(stderr, "recording: the last part is lost: %s\n", ended.error().detail.c_str());
    }
  }
  // Reached without parts when nothing was recorded or no earlier pause() kept one.
  if (take->parts.empty()) return std::unexpected(take->failure("produced no video"));

  std::error_code error;
  fs::create_directories(destination.parent_path(), error);
  if (error)
    return std::unexpected(take->keeping_parts(
        failed(fmt::format("cannot create {}: {}", destination.parent_path().string(), error.message()))));

  auto joined = [&](const fs::path& output) -> std::expected<void, CaptureError> {
    auto done = join(take->parts, output);
    if (!done) return std::unexpected(take->keeping_parts(failed(fmt::format("cannot join the recording: {}", done.error()))));
    return {};
  };
  // The cut takes a single file, so several parts are first joined into whole.mov inside the
  // folder; a single part is cut directly.
  if (take->target.crop) {
    fs::path source = take->parts.front();
    if (take->parts.size() > 1) {
      source = take->dir / "whole.mov";
      if (auto done = joined(source); !done) return done;
    }
    // Never the whole screen in place of the chosen part: a failed cut fails, and keeps the parts.
    if (auto done = cut(source, destination, *take->target.crop); !done) {
      return std::unexpected(
          take->keeping_parts(failed(fmt::format("cannot cut the video to the region: {}", done.error()))));
    }
    return {};
  }
  if (take->parts.size() > 1) return joined(destination);
  // A single part without a crop needs no join and is moved as it is.
  if (auto saved = save(take->parts.front(), destination); !saved)
    return std::unexpected(take->keeping_parts(saved.error()));
  return {};
}

// A rename is tried first, as it needs no copying. On failure the source is still in place, which
// lets finish() keep it for the user.
std::expected<void, CaptureError> save(const fs::path& source, const fs::path& destination) {
  std::error_code error;
  fs::rename(source, destination, error);
  if (!error) return {};
  // Another file system: copied beside the destination first, so a copy cut short is never the movie.
  const fs::path partial = destination.parent_path() / fmt::format(".{}.lv-tmp", destination.filename().string());
  fs::copy_file(source, partial, fs::copy_options::overwrite_existing, error);
  if (!error) fs::rename(partial, destination, error);
  if (error) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    return std::unexpected(failed(fmt::format("cannot save the video: {}", error.message())));
  }
  return {};
}

// Numbering begins at 2: with clip.mov and clip (2).mov present, the answer is clip (3).mov.
fs::path free_path(const fs::path& folder, const std::string& stem, const std::string& extension) {
  std::error_code error;
  fs::path candidate = folder / fmt::format("{}.{}", stem, extension);
  auto taken = [&](const fs::path& path) {
    // Looks at a link itself, not its target, so a dangling link also counts as taken.
    const fs::file_type type = fs::symlink_status(path, error).type();
    // Were an unreadable folder to count as taken, every candidate would, and the loop below would
    // not end.
    return type != fs::file_type::not_found && type != fs::file_type::none;  // none: cannot be read
  };
  for (unsigned n = 2; taken(candidate); ++n)
    candidate = folder / fmt::format("{} ({}).{}", stem, n, extension);
  return candidate;
}

}  // namespace lv_record
