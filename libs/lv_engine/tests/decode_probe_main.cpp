// A decode in a process of its own, so that a test can measure its peak memory and time alone.

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lv_engine/decode.hpp"
#include "lv_engine/header_size.hpp"
#include "lv_engine/thumbnail.hpp"
#include "lv_test/child_run.hpp"

namespace {

// Exit code 2 sets a wrong call apart from a refused file, which exits with 1.
int usage() {
  std::fputs("usage: lv_engine_decode_probe decode FILE | thumbnail FILE SIDE | size FILE\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Registered before the arguments are looked at, so that it runs after whichever return ends
  // main, when the decode's peak has already been reached.
  std::atexit(lv_test::report_own_peak);
  if (argc < 3) return usage();
  const std::string_view mode = argv[1];
  if (mode == "decode" && argc == 3) {
    auto picture = lv_engine::decode_file(argv[2], lv_engine::DecodeSettings{});
    if (!picture) {
      // Errors go to standard output, not stderr, because that is the stream run_child hands back
      // to the test for comparison.
      std::printf("error: %s\n", picture.error().text().c_str());
      return 1;
    }
    std::printf("%u %u\n", picture->raster.width, picture->raster.height);
    return 0;
  }
  if (mode == "size" && argc == 3) {
    const auto size = lv_engine::upright_header_size(argv[2]);
    if (!size) {
      std::puts("error: no size");
      return 1;
    }
    std::printf("%u %u\n", size->first, size->second);
    return 0;
  }
  if (mode == "thumbnail" && argc == 4) {
    // strtoul turns text without digits into 0, which is passed on as the side.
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
