#pragma once
// What the media tests share: clips made by the real ffmpeg program, stand-ins for it written as small
// shell scripts, the PATH it is found by, and a look at what ffprobe says about a result.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace lv_media_test {

// The machine's ffmpeg (the real one, not a stand-in).
std::filesystem::path real_ffmpeg();

struct ClipSpec {
  double seconds = 1;
  unsigned width = 64;
  unsigned height = 48;
  unsigned fps = 10;
  bool sound = false;
  // PNG frames take any size, also an odd one that H.264 in 4:2:0 refuses.
  bool png_frames = false;
};
// A test picture movie of `spec`; the container follows the extension of `path`.
void make_clip(const std::filesystem::path& path, const ClipSpec& spec);

// ffprobe's description of the streams and format of `path` as JSON.
nlohmann::json probe(const std::filesystem::path& path);
// The first video stream of `probe(path)`.
nlohmann::json video_stream(const std::filesystem::path& path);
double duration_of(const std::filesystem::path& path);

// Whether GStreamer's discoverer reads `path` as a playable movie.
bool gstreamer_plays(const std::filesystem::path& path);

// An executable "ffmpeg" in `folder` running `body` under /bin/sh.
void write_fake_ffmpeg(const std::filesystem::path& folder, const std::string& body);

// PATH set to `folder` alone for the life of the object, so that find_ffmpeg finds only what is there
// (or, for a folder without ffmpeg, the one in /usr/bin).
class PathOverride {
 public:
  explicit PathOverride(const std::string& path);
  ~PathOverride();

 private:
  std::optional<std::string> before_;
};

// The processes whose parent is this test.
std::vector<int> child_processes();

// Bytes of files the tests build by hand.
using Bytes = std::vector<std::uint8_t>;
Bytes operator+(Bytes a, const Bytes& b);
Bytes text(std::string_view s);
void write_bytes(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_bytes(const std::filesystem::path& path);
std::string read_text(const std::filesystem::path& path);

// The names in `folder`.
std::vector<std::string> names_in(const std::filesystem::path& folder);

}  // namespace lv_media_test
