/*
 * Runs ffmpeg, ffprobe and gst-discoverer as child processes to make test movies and judge
 * results, and reads or writes small files whole. make_clip and probe go through run, which throws
 * when a program fails; gstreamer_plays calls run_child itself, because there a failure is an
 * answer. These programs are named by absolute path, so they are still found while a PathOverride
 * has replaced PATH, which the whole process shares.
 */
#include "media_test_support.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "lv_test/child_run.hpp"

namespace lv_media_test {
namespace {

// The message names the program and its last argument, which is the movie's path for both callers;
// argv must hold at least the program.
std::string run(const std::vector<std::string>& argv) {
  const lv_test::ChildRun result = lv_test::run_child(argv, std::chrono::seconds(60));
  if (result.exit_code != 0) throw std::runtime_error("failed: " + argv[0] + " " + argv.back());
  return result.output;
}

}  // namespace

std::filesystem::path real_ffmpeg() { return "/usr/bin/ffmpeg"; }

void make_clip(const std::filesystem::path& path, const ClipSpec& spec) {
  const std::string size = std::to_string(spec.width) + "x" + std::to_string(spec.height);
  std::vector<std::string> argv{real_ffmpeg().string(), "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                "-f", "lavfi", "-i",
                                "testsrc=size=" + size + ":rate=" + std::to_string(spec.fps) +
                                    ":duration=" + std::to_string(spec.seconds)};
  if (spec.sound) {
    argv.insert(argv.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" +
                                                      std::to_string(spec.seconds)});
  }
  // Only .webm selects VP9 and Opus; other extensions get H.264 and AAC, and png_frames replaces
  // the video codec alone.
  const bool webm = path.extension() == ".webm";
  if (spec.png_frames)
    argv.insert(argv.end(), {"-pix_fmt", "rgb24", "-c:v", "png"});
  else
    argv.insert(argv.end(), {"-pix_fmt", "yuv420p", "-c:v", webm ? "libvpx-vp9" : "libx264"});
  if (spec.sound) argv.insert(argv.end(), {"-c:a", webm ? "libopus" : "aac", "-ac", "2"});
  argv.push_back(path.string());
  run(argv);
}

nlohmann::json probe(const std::filesystem::path& path) {
  return nlohmann::json::parse(run({"/usr/bin/ffprobe", "-v", "error", "-print_format", "json", "-show_format",
                                    "-show_streams", path.string()}));
}

// Without a video stream the result is a JSON null, not an object.
nlohmann::json video_stream(const std::filesystem::path& path) {
  const nlohmann::json description = probe(path);
  for (const auto& stream : description["streams"])
    if (stream["codec_type"] == "video") return stream;
  return nullptr;
}

double duration_of(const std::filesystem::path& path) {
  // ffprobe gives the duration as a JSON string such as "1.000000", hence the parse from text.
  return std::stod(probe(path)["format"]["duration"].get<std::string>());
}

bool gstreamer_plays(const std::filesystem::path& path) {
  const lv_test::ChildRun result =
      lv_test::run_child({"/usr/bin/gst-discoverer-1.0", path.string()}, std::chrono::seconds(60));
  return result.exit_code == 0 && result.output.find("Duration:") != std::string::npos &&
         result.output.find("video #") != std::string::npos;
}

void write_fake_ffmpeg(const std::filesystem::path& folder, const std::string& body) {
  const std::filesystem::path program = folder / "ffmpeg";
  // The temporary stream closes at the end of this statement; Linux refuses to execute a file that
  // is still open for writing.
  std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

PathOverride::PathOverride(const std::string& path) {
  // Copied before setenv, which may invalidate the pointer from getenv. An unset PATH leaves
  // before_ empty, so the destructor can unset it again.
  if (const char* old = std::getenv("PATH")) before_ = old;
  ::setenv("PATH", path.c_str(), 1);
}

PathOverride::~PathOverride() {
  if (before_)
    ::setenv("PATH", before_->c_str(), 1);
  else
    ::unsetenv("PATH");
}

// A child that has exited but was not waited for still has its entry in /proc and is counted.
std::vector<int> child_processes() {
  std::vector<int> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // A process may end between the listing and this read; it is then skipped.
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: the name may hold spaces and parentheses, the last ")" ends it.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    // With "42 (a b) S 7 ..." the rest is "S 7 ...", so state is S and parent is 7.
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    if (parent == ::getpid()) children.push_back(std::stoi(name));
  }
  return children;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives empty Bytes, not an error.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string read_text(const std::filesystem::path& path) {
  const Bytes bytes = read_bytes(path);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Directory order is unspecified; sorting lets tests compare with a fixed list.
  std::ranges::sort(names);
  return names;
}

}  // namespace lv_media_test
