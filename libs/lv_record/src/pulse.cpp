// The PulseAudio side of a take's sound, on the asynchronous client library with a threaded main loop:
// the simple API blocks in a read that nothing can interrupt when a source goes quiet, and a tap must
// end on time whatever its source does.

#include <fcntl.h>
#include <pulse/pulseaudio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "lv_record/sound.hpp"

namespace lv_record {
namespace pulse {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

constexpr int frame_bytes = tap_frame_bytes;
constexpr long long frames_per_ms = tap_rate / 1000;
// Each piece of sound is written where the clock says it was heard. A monitor hands over what its
// output takes in, up to the output's latency before it is heard (more when a loaded output raises its
// latency): the server's latency figure for the stream, negative then, says how far ahead. Otherwise a
// piece began when it arrived, less its own length; a larger figure (an output still settling at the
// start) does not move it earlier.
// A piece that overlaps sound loses the overlap; within `slack` it joins on as it is, so that the
// jitter of delivery never cuts a sound. A source that sends nothing for `quiet_after` counts as quiet,
// and silence stands in for it, following the clock, until sound turns up and takes its place.
// A piece that comes more than `slack` after the end of the file (or of the sound before such silence)
// joins on too, for a while: a tap whose thread a loaded machine left unscheduled gets what the source
// recorded meanwhile all at once (or, starved, a little faster than it plays), and each piece of that
// looks late by the time it waited. Only when the sound has stopped catching up with the clock for
// `settle_after`, still behind it, was there a gap in it, and silence goes in where the gap was.
constexpr long long slack_frames = 120 * frames_per_ms;
constexpr long long quiet_after_frames = 250 * frames_per_ms;
constexpr auto settle_after = std::chrono::milliseconds(200);
constexpr long long catch_up_step = 20 * frames_per_ms;
constexpr pa_usec_t pad_check_usec = 50'000;

// One client connection with its own loop thread. Every call on the context or a stream holds the
// loop's lock.
class Connection {
 public:
  static std::expected<std::unique_ptr<Connection>, std::string> open() {
    auto connection = std::unique_ptr<Connection>(new Connection());
    if (!connection->loop_ || !connection->context_) return std::unexpected(std::string("no PulseAudio server: out of memory"));
    pa_context_set_state_callback(connection->context_, &Connection::signal_state, connection->loop_);
    if (pa_context_connect(connection->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
      return std::unexpected(connection->server_error());
    if (pa_threaded_mainloop_start(connection->loop_) < 0)
      return std::unexpected(std::string("no PulseAudio server: its client loop does not start"));
    connection->running_ = true;
    Lock lock(*connection);
    for (;;) {
      const pa_context_state_t state = pa_context_get_state(connection->context_);
      if (state == PA_CONTEXT_READY) break;
      if (!PA_CONTEXT_IS_GOOD(state)) return std::unexpected(connection->server_error());
      pa_threaded_mainloop_wait(connection->loop_);
    }
    return connection;
  }

  ~Connection() {
    if (running_) pa_threaded_mainloop_stop(loop_);
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_) pa_threaded_mainloop_free(loop_);
  }

  struct Lock {
    explicit Lock(Connection& connection) : loop(connection.loop_) { pa_threaded_mainloop_lock(loop); }
    ~Lock() { pa_threaded_mainloop_unlock(loop); }
    pa_threaded_mainloop* loop;
  };

  pa_context* context() const { return context_; }
  pa_threaded_mainloop* loop() const { return loop_; }
  pa_mainloop_api* api() const { return pa_threaded_mainloop_get_api(loop_); }
  std::string error_text() const { return pa_strerror(pa_context_errno(context_)); }

  // Runs `operation` to its end; the lock is held.
  bool await(pa_operation* operation) {
    if (!operation) return false;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop_);
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    return done;
  }

  static void signal_state(pa_context*, void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
  }

 private:
  Connection() : loop_(pa_threaded_mainloop_new()) {
    if (loop_) context_ = pa_context_new(api(), "Lorvane");
  }
  std::string server_error() const { return "no PulseAudio server: " + error_text(); }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool running_ = false;
};

// A callback of the client library that answers through a C++ function and wakes the waiting thread.
template <typename Info>
struct Listing {
  Connection* connection;
  std::function<void(const Info&)> each;
};

std::expected<std::string, std::string> default_monitor(Connection& connection) {
  Listing<pa_server_info> listing{&connection, {}};
  std::string sink;
  listing.each = [&](const pa_server_info& info) { sink = info.default_sink_name ? info.default_sink_name : ""; };
  auto answer = [](pa_context*, const pa_server_info* info, void* data) {
    auto* self = static_cast<Listing<pa_server_info>*>(data);
    if (info) self->each(*info);
    pa_threaded_mainloop_signal(self->connection->loop(), 0);
  };
  if (!connection.await(pa_context_get_server_info(connection.context(), answer, &listing)))
    return std::unexpected("the sound server does not answer: " + connection.error_text());
  if (sink.empty()) return std::unexpected(std::string("the sound server has no output to take the sound from"));
  return sink + ".monitor";
}

bool write_all(int fd, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= std::size_t(written);
  }
  return true;
}

}  // namespace pulse

std::expected<std::vector<AudioInput>, std::string> audio_inputs() {
  auto connection = pulse::Connection::open();
  if (!connection) return std::unexpected(connection.error());
  pulse::Connection::Lock lock(**connection);
  std::vector<AudioInput> inputs;
  pulse::Listing<pa_source_info> listing{connection->get(), [&](const pa_source_info& info) {
                                    if (info.monitor_of_sink != PA_INVALID_INDEX) return;
                                    inputs.push_back({info.name ? info.name : "", info.description ? info.description : ""});
                                  }};
  auto answer = [](pa_context*, const pa_source_info* info, int last, void* data) {
    auto* self = static_cast<pulse::Listing<pa_source_info>*>(data);
    if (info && !last) self->each(*info);
    if (last) pa_threaded_mainloop_signal(self->connection->loop(), 0);
  };
  if (!(*connection)->await(pa_context_get_source_info_list((*connection)->context(), answer, &listing)))
    return std::unexpected("the sound server does not list its sources: " + (*connection)->error_text());
  return inputs;
}

struct Tap::Running {
  std::unique_ptr<pulse::Connection> connection;
  pa_stream* stream = nullptr;
  pa_time_event* pad_timer = nullptr;
  int fd = -1;
  pulse::Steady::time_point began{};
  long long frames = 0;
  // Where the silence that stands for a quiet source begins at the end of the file, if it does: sound
  // that turns up later for that time takes its place.
  std::optional<long long> stand_in_from;
  // Sound that came late and was joined on at `at` of the file, not yet known to follow a gap: the
  // least it has been behind the clock since, and since when it has caught up by no more than `catch_up_step`.
  struct Late {
    long long at = 0;
    long long behind = 0;
    pulse::Steady::time_point since{};
  };
  std::optional<Late> late;
  bool sound_arrived = false;
  bool write_failed = false;

  ~Running() {
    if (connection) {
      pulse::Connection::Lock lock(*connection);
      release();
    }
    if (fd >= 0) ::close(fd);
  }

  // Lock held.
  void release() {
    if (pad_timer) {
      connection->api()->time_free(pad_timer);
      pad_timer = nullptr;
    }
    if (stream) {
      pa_stream_set_read_callback(stream, nullptr, nullptr);
      pa_stream_set_state_callback(stream, nullptr, nullptr);
      pa_stream_disconnect(stream);
      pa_stream_unref(stream);
      stream = nullptr;
    }
  }

  long long clock_frames(pulse::Steady::time_point now) const {
    return std::chrono::duration_cast<std::chrono::microseconds>(now - began).count() * tap_rate / 1'000'000;
  }

  void append(const std::uint8_t* bytes, std::size_t count) {
    if (write_failed || count == 0) return;
    if (!pulse::write_all(fd, bytes, count)) {
      write_failed = true;
      return;
    }
    frames += static_cast<long long>(count / pulse::frame_bytes);
  }

  void silence(long long count) {
    static const std::uint8_t zeros[4096] = {};
    while (count > 0 && !write_failed) {
      const long long now = std::min<long long>(count, sizeof zeros / pulse::frame_bytes);
      append(zeros, std::size_t(now) * pulse::frame_bytes);
      count -= now;
    }
  }

  void rewind_to(long long frame) {
    if (write_failed || frame >= frames) return;
    const off_t at = off_t(frame) * pulse::frame_bytes;
    if (::ftruncate(fd, at) != 0 || ::lseek(fd, at, SEEK_SET) != at) {
      write_failed = true;
      return;
    }
    frames = frame;
  }

  void pad_towards(long long target) {
    if (frames < target) silence(target - frames);
  }

  static void on_read(pa_stream* stream, std::size_t, void* data) {
    auto* self = static_cast<Running*>(data);
    const void* bytes = nullptr;
    std::size_t count = 0;
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &bytes, &count) == 0 && count > 0) {
      if (bytes) self->place(static_cast<const std::uint8_t*>(bytes), count);
      pa_stream_drop(stream);
    }
  }

  void place(const std::uint8_t* bytes, std::size_t count) {
    const long long length = static_cast<long long>(count / pulse::frame_bytes);
    long long before_now = length;
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &latency, &negative) == 0) {
      const long long figure = static_cast<long long>(latency) * tap_rate / 1'000'000;
      before_now = std::min(before_now, negative ? -figure : figure);
    }
    const auto now = pulse::Steady::now();
    const long long at = clock_frames(now) - before_now;
    if (stand_in_from) rewind_to(*stand_in_from);
    stand_in_from.reset();
    // The first sound is put exactly where the clock says: joined on within the slack, it would leave
    // every later sound up to the slack early against the pictures, for as long as the source keeps
    // time.
    if (!sound_arrived && at > frames) silence(at - frames);
    sound_arrived = true;
    if (at - frames > pulse::slack_frames && !late) late = Late{frames, at - frames, now};
    const long long overlap = std::clamp<long long>(frames - at - pulse::slack_frames, 0, length);
    append(bytes + overlap * pulse::frame_bytes, count - std::size_t(overlap) * pulse::frame_bytes);
    if (late && at + length - frames < late->behind - pulse::catch_up_step) late->since = now;
    if (late) late->behind = std::min(late->behind, at + length - frames);
    settle(now, false);
  }

  // Late sound that has caught up with the clock joined on rightly; sound that stopped catching up
  // `settle_after` ago (or at the end) still behind it came after a gap, which silence fills.
  void settle(pulse::Steady::time_point now, bool ending) {
    if (!late) return;
    if (late->behind <= pulse::slack_frames) {
      late.reset();
    } else if (ending || now - late->since >= pulse::settle_after) {
      insert_silence(late->at, late->behind);
      late.reset();
    }
  }

  // The sound after `at` moves on by `count`: the file is open for reading too.
  void insert_silence(long long at, long long count) {
    std::string after(std::size_t(frames - at) * pulse::frame_bytes, '\0');
    if (write_failed || ::pread(fd, after.data(), after.size(), off_t(at) * pulse::frame_bytes) != ssize_t(after.size())) {
      write_failed = true;
      return;
    }
    rewind_to(at);
    silence(count);
    append(reinterpret_cast<const std::uint8_t*>(after.data()), after.size());
  }

  static void on_pad_check(pa_mainloop_api*, pa_time_event* event, const struct timeval*, void* data) {
    auto* self = static_cast<Running*>(data);
    const auto now = pulse::Steady::now();
    self->settle(now, false);
    const long long due = self->clock_frames(now);
    if (!self->late && due - self->frames > pulse::quiet_after_frames) {
      if (!self->stand_in_from) self->stand_in_from = self->frames;
      self->silence(due - self->frames);
    }
    pa_context_rttime_restart(self->connection->context(), event, pa_rtclock_now() + pulse::pad_check_usec);
  }

  static void on_state(pa_stream*, void* data) {
    pa_threaded_mainloop_signal(static_cast<Running*>(data)->connection->loop(), 0);
  }
};

std::expected<Tap, std::string> Tap::start(const std::filesystem::path& path, const std::optional<std::string>& source) {
  auto connection = pulse::Connection::open();
  if (!connection) return std::unexpected(connection.error());
  auto running = std::make_unique<Running>();
  running->connection = std::move(*connection);
  pulse::Connection& server = *running->connection;

  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  running->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (running->fd < 0) return std::unexpected(fmt::format("sound file: {}", std::strerror(errno)));

  pulse::Connection::Lock lock(server);
  std::string name;
  if (source) {
    name = *source;
  } else {
    auto monitor = pulse::default_monitor(server);
    if (!monitor) return std::unexpected(monitor.error());
    name = *monitor;
  }
  const pa_sample_spec spec{PA_SAMPLE_S16LE, tap_rate, tap_channels};
  running->stream = pa_stream_new(server.context(), "Lorvane recording", &spec, nullptr);
  if (!running->stream) return std::unexpected("the sound server refuses a stream: " + server.error_text());
  pa_stream_set_state_callback(running->stream, &Running::on_state, running.get());
  pa_stream_set_read_callback(running->stream, &Running::on_read, running.get());
  // Small fragments: the sound reaches the file within a few tens of milliseconds, which is what the
  // padding by the clock relies on.
  pa_buffer_attr attributes{};
  attributes.maxlength = std::uint32_t(-1);
  attributes.fragsize = std::uint32_t(20 * pulse::frames_per_ms * pulse::frame_bytes);
  // The clock starts before the stream: its first sound may come while the connection is still settling.
  running->began = pulse::Steady::now();
  const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
  if (pa_stream_connect_record(running->stream, name.c_str(), &attributes, flags) < 0)
    return std::unexpected(fmt::format("cannot record {}: {}", name, server.error_text()));
  for (;;) {
    const pa_stream_state_t state = pa_stream_get_state(running->stream);
    if (state == PA_STREAM_READY) break;
    if (!PA_STREAM_IS_GOOD(state)) return std::unexpected(fmt::format("cannot record {}: {}", name, server.error_text()));
    pa_threaded_mainloop_wait(server.loop());
  }
  running->pad_timer =
      pa_context_rttime_new(server.context(), pa_rtclock_now() + pulse::pad_check_usec, &Running::on_pad_check, running.get());
  return Tap(path, std::move(running));
}

Tap::Tap(std::filesystem::path path, std::unique_ptr<Running> running) : path_(std::move(path)), running_(std::move(running)) {}
Tap::Tap(Tap&&) noexcept = default;
Tap& Tap::operator=(Tap&&) noexcept = default;
Tap::~Tap() { (void)end(true); }

const std::filesystem::path& Tap::path() const { return path_; }

std::expected<void, std::string> Tap::end(bool keep, std::optional<std::chrono::steady_clock::time_point> until) {
  if (!running_) return {};
  const std::unique_ptr<Running> running = std::move(running_);
  {
    pulse::Connection::Lock lock(*running->connection);
    running->release();
    const auto now = pulse::Steady::now();
    running->settle(now, true);
    const long long last = std::max(0LL, running->clock_frames(until.value_or(now)));
    running->rewind_to(last);
    running->pad_towards(last);
  }
  const bool wrote = !running->write_failed && ::fsync(running->fd) == 0;
  const int error = errno;
  ::close(running->fd);
  running->fd = -1;
  if (!keep) {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    return {};
  }
  if (!wrote) return std::unexpected(fmt::format("sound file: {}", std::strerror(error)));
  if (!running->sound_arrived) return std::unexpected(std::string("no sound arrived"));
  return {};
}

std::chrono::duration<double> tap_length(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::chrono::duration<double>(0);
  return std::chrono::duration<double>(double(status.st_size / pulse::frame_bytes) / tap_rate);
}

}  // namespace lv_record
