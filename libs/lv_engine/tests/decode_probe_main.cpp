// A decode in a process of its own, so that a test can measure its peak memory and time alone.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "child_run.hpp"
#include "lv_engine/decode.hpp"
#include "lv_engine/thumbnail.hpp"

namespace {

// The high-water mark of this process's own memory since it started: the system's count for the
// process would also hold the test runner's peak before the start.
void report_peak() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) {
      const std::string kilobytes = std::to_string(std::strtoull(line.c_str() + 6, nullptr, 10));
      if (::write(lv_engine::test::kPeakDescriptor, kilobytes.data(), kilobytes.size()) < 0) return;
    }
}

int usage() {
  std::fputs("usage: lv_engine_decode_probe decode FILE | thumbnail FILE SIDE\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::atexit(report_peak);
  if (argc < 3) return usage();
  const std::string_view mode = argv[1];
  if (mode == "decode" && argc == 3) {
    auto picture = lv_engine::decode_file(argv[2], lv_engine::DecodeSettings{});
    if (!picture) {
      std::printf("error: %s\n", picture.error().text().c_str());
      return 1;
    }
    std::printf("%u %u\n", picture->raster.width, picture->raster.height);
    return 0;
  }
  if (mode == "thumbnail" && argc == 4) {
    auto thumb = lv_engine::encode::thumbnail(argv[2], std::uint32_t(std::strtoul(argv[3], nullptr, 10)));
    if (!thumb) {
      std::printf("error: %s\n", thumb.error().text().c_str());
      return 1;
    }
    std::printf("%zu\n", thumb->bytes.size());
    return 0;
  }
  return usage();
}
