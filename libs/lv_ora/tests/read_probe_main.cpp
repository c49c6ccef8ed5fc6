// One archive read in a process of its own, so that a test can measure its peak memory and time alone:
//   lv_ora_read_probe document FILE    prints "LAYERS layers, KEPT warnings, MORE more"
//   lv_ora_read_probe merged FILE      prints "WIDTH HEIGHT"
//   lv_ora_read_probe extra FILE NAME  prints the number of bytes the entry gave
// or "error: TEXT", with the image engine's limits. It reports its own peak memory.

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

constexpr std::uint64_t kEnginePixelLimit = 268'435'456;

int usage() {
  std::fputs("usage: lv_ora_read_probe document FILE | merged FILE | extra FILE NAME\n", stderr);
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
  const auto limits = lv_ora::Limits::for_pixel_limit(kEnginePixelLimit);
  if (mode == "document" && argc == 3) {
    const auto read = lv_ora::read_document(argv[2], limits);
    if (!read) return failed(read.error());
    std::printf("%zu layers, %zu warnings, %zu more\n", read->document.layers.size(), read->warnings.size(),
                read->more_warnings);
    return 0;
  }
  if (mode == "merged" && argc == 3) {
    const auto picture = lv_ora::read_merged(argv[2], limits);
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
