// An archive read in a process of its own, so that a test can measure its peak memory and time alone.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "lv_ora/reader.hpp"
#include "lv_test/child_run.hpp"

namespace {

int usage() {
  std::fputs("usage: lv_ora_read_probe merged FILE | extra FILE NAME\n", stderr);
  return 2;
}

int failed(const lv_ora::OraError& error) {
  std::printf("error: %s\n", error.text().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::atexit(lv_test::report_own_peak);
  if (argc < 3) return usage();
  const std::string_view mode = argv[1];
  if (mode == "merged" && argc == 3) {
    const auto picture = lv_ora::read_merged(argv[2], lv_ora::Limits::for_pixel_limit(268'435'456));
    if (!picture) return failed(picture.error());
    std::printf("%u %u\n", picture->width, picture->height);
    return 0;
  }
  if (mode == "extra" && argc == 4) {
    // The bytes go nowhere: only what the read itself holds is measured.
    std::uint64_t received = 0;
    const auto found =
        lv_ora::read_extra(argv[2], argv[3], UINT64_MAX - 1, [&](std::span<const std::uint8_t> piece) {
          received += piece.size();
          return std::expected<void, lv_ora::OraError>{};
        });
    if (!found) return failed(found.error());
    std::printf("%llu\n", static_cast<unsigned long long>(received));
    return 0;
  }
  return usage();
}
