// One animation decode in a process of its own, so that a test can measure its peak memory and time.
// Prints "{frames} {frame width}x{frame height} {kept bytes}" or "error: {text}".

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "lv_media/animation.hpp"
#include "lv_test/child_run.hpp"

int main(int argc, char** argv) {
  std::atexit(lv_test::report_own_peak);
  if (argc != 5 || std::string_view(argv[1]) != "decode") {
    std::fputs("usage: lv_media_animation_probe decode FILE PIXEL_LIMIT BYTE_LIMIT\n", stderr);
    return 2;
  }
  auto animation = lv_media::decode_animation(argv[2], std::strtoull(argv[3], nullptr, 10),
                                              std::strtoull(argv[4], nullptr, 10));
  if (!animation) {
    std::printf("error: %s\n", animation.error().text().c_str());
    return 1;
  }
  std::uint64_t kept = 0;
  for (const auto& frame : animation->frames) kept += frame.rgba.size();
  std::printf("%zu %ux%u %llu\n", animation->frames.size(), animation->frame_width, animation->frame_height,
              static_cast<unsigned long long>(kept));
  return 0;
}
