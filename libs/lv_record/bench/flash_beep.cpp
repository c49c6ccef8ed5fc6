// A sync pattern for the sound benchmark: a window over the whole screen that is black, and white for
// 100 ms every PERIOD seconds, exactly while a 1 kHz beep is heard from the default output. The beep
// (or the silence around it, or with QUIET nothing at all between beeps) is written continuously, and
// the window flashes when the output says the beep's first sample is being played, as a video player
// keeps its pictures with its sound.
//   lv-record-flash-beep PERIOD_SECONDS [quiet]
// Prints "ready" once the window is up; runs until killed.

#include <X11/Xlib.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const double period = std::atof(argv[1]);
  const bool quiet = argc > 2 && std::strcmp(argv[2], "quiet") == 0;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const int screen = DefaultScreen(display);
  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, DisplayWidth(display, screen),
                          DisplayHeight(display, screen), 0, 0, BlackPixel(display, screen));
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
  XMapRaised(display, window);
  XSync(display, False);

  constexpr int rate = 48000;
  const pa_sample_spec spec{PA_SAMPLE_S16LE, rate, 2};
  pa_buffer_attr buffer{};
  buffer.maxlength = std::uint32_t(-1);
  buffer.tlength = 4 * rate * 40 / 1000;  // 40 ms ahead of the ear
  buffer.prebuf = std::uint32_t(-1);
  buffer.minreq = std::uint32_t(-1);
  buffer.fragsize = std::uint32_t(-1);
  int error = 0;
  pa_simple* out = pa_simple_new(nullptr, "lv-record-flash-beep", PA_STREAM_PLAYBACK, nullptr, "beeps", &spec,
                                 nullptr, &buffer, &error);
  if (!out) {
    std::fprintf(stderr, "flash-beep: %s\n", pa_strerror(error));
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  const long long every = std::llround(period * rate), beep = rate / 10, chunk = rate / 200;
  std::vector<std::int16_t> samples(std::size_t(chunk) * 2);
  bool white = false;
  auto last_written = std::chrono::steady_clock::now();
  for (long long written = 0;; written += chunk) {
    bool any = false;
    for (long long i = 0; i < chunk; ++i) {
      const long long at = written + i;
      const bool on = at % every < beep;
      const auto value = static_cast<std::int16_t>(on ? 16000 * std::sin(2 * M_PI * 1000.0 * double(at) / rate) : 0);
      samples[std::size_t(2 * i)] = samples[std::size_t(2 * i + 1)] = value;
      any = any || on;
    }
    // Long silences: the output gets nothing between beeps, and the monitor goes quiet.
    if (quiet && !any) {
      std::this_thread::sleep_for(std::chrono::microseconds(1'000'000 * chunk / rate));
    } else if (pa_simple_write(out, samples.data(), samples.size() * 2, &error) < 0) {
      return 1;
    }
    // A loaded machine may wake the pattern late between two pieces of sound, each 5 ms long: a beep
    // written late begins late, and a recorder is not to blame if the sound before it ran out.
    const auto now = std::chrono::steady_clock::now();
    const long long gap_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_written).count();
    last_written = now;
    if (written > 0 && written % every == 0 && gap_ms > 1000 * chunk / rate + 20)
      std::fprintf(stderr, "flash-beep: beep %lld written %lld ms after the sound before it\n", written / every, gap_ms);
    const pa_usec_t latency = quiet && !any ? 0 : pa_simple_get_latency(out, &error);
    // An output that fell behind is given a longer latency by the server, and the flash then rests on
    // its figure for it at that moment.
    if (written % every == 0 && latency > 60'000)
      std::fprintf(stderr, "flash-beep: beep %lld written %llu ms ahead of the ear (40 asked)\n", written / every,
                   static_cast<unsigned long long>(latency / 1000));
    const long long heard = written + chunk - static_cast<long long>(latency) * rate / 1'000'000;
    // Nothing plays from a long silence, which is not written: without a latency to subtract, the
    // piece of silence just before a beep would count as the beep already playing, and the flash
    // would come a piece early, before the beep was even written.
    const bool flash = !(quiet && !any) && heard >= 0 && heard % every < beep;
    if (flash != white) {
      white = flash;
      XSetWindowBackground(display, window, white ? WhitePixel(display, screen) : BlackPixel(display, screen));
      XClearWindow(display, window);
      XFlush(display);
      // A loaded machine may wake the pattern itself late: such a flash is out of step with its beep
      // before any recorder sees it.
      const long long late_ms = (heard % every) * 1000 / rate;
      if (white && late_ms > 20)
        std::fprintf(stderr, "flash-beep: flash %lld drawn %lld ms after its beep began to play\n", heard / every,
                     late_ms);
    }
  }
}
