// Launch to picture, as a person sees it: each viewer is started on a 24-megapixel JPEG and the screen's
// middle is read until it holds the picture, that is until it is no longer flat (more than half of its
// pixels differ from its commonest colour: a window's background, or a line of text over it, never
// does). Five starts per viewer, one after another, each once the screen is flat again; the medians
// and their ratios are printed: Lorvane's, and the floor's (the smallest WebKitGTK program showing the
// same photo), to feh's and eog's. After each start of Lorvane, the moments of its launch trace are
// printed from its log, to show where the time went.
//
// Usage: lv_launch_probe LOG_FOLDER NAME=PROGRAM [NAME=PROGRAM ...]; each is measured against every
// one named after it. Runs on an X display with a window manager.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int photo_width = 6000, photo_height = 4000;
constexpr int rounds = 5;
constexpr int probe_side = 120;
constexpr auto give_up = std::chrono::seconds(60);

// A smooth gradient with fine noise, as a photo has: every square of the middle holds many colours.
void write_photo(const fs::path& path) {
  std::vector<unsigned char> rgb(std::size_t{photo_width} * photo_height * 3);
  std::uint32_t noise = 1;
  for (int y = 0; y < photo_height; ++y) {
    for (int x = 0; x < photo_width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      unsigned char* p = &rgb[(std::size_t(y) * photo_width + x) * 3];
      p[0] = static_cast<unsigned char>(x * 255 / photo_width + (noise >> 28));
      p[1] = static_cast<unsigned char>(y * 255 / photo_height + (noise >> 27 & 7));
      p[2] = static_cast<unsigned char>((x + y) / 40);
    }
  }
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  if (tjCompress2(tj, rgb.data(), photo_width, 0, photo_height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0) != 0) {
    throw std::runtime_error("the photo could not be encoded");
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg), std::streamsize(size));
  tjFree(jpeg);
  tjDestroy(tj);
}

// True when more than half of the middle's pixels differ from its commonest colour.
bool middle_holds_a_picture(Display* display) {
  const int screen = DefaultScreen(display);
  const int x = DisplayWidth(display, screen) / 2 - probe_side / 2;
  const int y = DisplayHeight(display, screen) / 2 - probe_side / 2;
  XImage* image = XGetImage(display, RootWindow(display, screen), x, y, probe_side, probe_side, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  std::map<unsigned long, int> counts;
  for (int row = 0; row < probe_side; ++row) {
    for (int col = 0; col < probe_side; ++col) ++counts[XGetPixel(image, col, row)];
  }
  XDestroyImage(image);
  int commonest = 0;
  for (const auto& [_, count] : counts) commonest = std::max(commonest, count);
  return commonest * 2 < probe_side * probe_side;
}

pid_t start(const std::string& program, const fs::path& photo) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    std::vector<std::string> words{program};
    if (program.ends_with("/feh")) words.push_back("--scale-down");
    words.push_back(photo.string());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

void stop(pid_t pid) {
  ::kill(-pid, SIGTERM);
  for (int waited = 0; waited < 300; ++waited) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

void wait_until_flat(Display* display) {
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (middle_holds_a_picture(display) && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

std::optional<double> time_one_start(Display* display, const std::string& program, const fs::path& photo) {
  const auto started = Clock::now();
  const pid_t pid = start(program, photo);
  std::optional<double> ms;
  while (Clock::now() - started < give_up) {
    if (middle_holds_a_picture(display)) {
      ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  stop(pid);
  return ms;
}

// The launch moments in the log files of `folder`, one to a line.
std::string launch_moments(const fs::path& folder) {
  std::error_code ec;
  std::string line, moments;
  const std::string marker = "launch: ";
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::ifstream log(entry.path());
    while (std::getline(log, line)) {
      const auto at = line.find(marker);
      if (at != std::string::npos) moments += "\n      " + line.substr(at + marker.size());
    }
  }
  return moments.empty() ? "(no launch moments)" : moments;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s LOG_FOLDER NAME=PROGRAM [NAME=PROGRAM ...]\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  const fs::path log_folder = argv[1];
  const fs::path folder = fs::temp_directory_path() / ("lv-launch-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path photo = folder / "photo 6000x4000.jpg";
  write_photo(photo);
  std::printf("launch to picture, a %dx%d JPEG, median of %d starts\n", photo_width, photo_height, rounds);

  std::vector<std::pair<std::string, double>> medians;
  for (int i = 2; i < argc; ++i) {
    const std::string named = argv[i];
    const auto equals = named.find('=');
    const std::string name = named.substr(0, equals), program = named.substr(equals + 1);
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
      wait_until_flat(display);
      // Each start writes a log of its own: the moments read afterwards are that start's alone.
      if (i == 2) fs::remove_all(log_folder);
      auto ms = time_one_start(display, program, photo);
      if (!ms) {
        std::printf("  %s: no picture within %lld s\n", name.c_str(), static_cast<long long>(give_up.count()));
        break;
      }
      times.push_back(*ms);
      std::printf("  %s start %d: %.0f ms", name.c_str(), round + 1, *ms);
      if (i == 2) std::printf("%s", launch_moments(log_folder).c_str());
      std::printf("\n");
      std::fflush(stdout);
    }
    if (times.size() == rounds) medians.emplace_back(name, median(times));
  }
  // Each program against every one named before it.
  for (std::size_t i = 0; i < medians.size(); ++i) {
    std::printf("%-10s median %6.0f ms", medians[i].first.c_str(), medians[i].second);
    for (std::size_t j = 0; j < i; ++j) {
      std::printf("  (%s at %.2fx of it)", medians[j].first.c_str(), medians[j].second / medians[i].second);
    }
    std::printf("\n");
  }
  fs::remove_all(folder);
  XCloseDisplay(display);
  return 0;
}
