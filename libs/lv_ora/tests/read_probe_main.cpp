// One archive read in a process of its own, so that a test can measure its peak memory and time alone:
// "lv_ora_read_probe FILE" reads the layered document with the image engine's limits and prints
// "LAYERS layers, KEPT warnings, MORE more" or "error: TEXT". It reports its own peak memory.

#include <cstdio>
#include <cstdlib>

#include "lv_ora/reader.hpp"
#include "lv_test/child_run.hpp"

int main(int argc, char** argv) {
  std::atexit(lv_test::report_own_peak);
  if (argc != 2) {
    std::fputs("usage: lv_ora_read_probe FILE\n", stderr);
    return 2;
  }
  constexpr std::uint64_t kEnginePixelLimit = 268'435'456;
  const auto read = lv_ora::read_document(argv[1], lv_ora::Limits::for_pixel_limit(kEnginePixelLimit));
  if (!read) {
    std::printf("error: %s\n", read.error().text().c_str());
    return 1;
  }
  std::printf("%zu layers, %zu warnings, %zu more\n", read->document.layers.size(), read->warnings.size(),
              read->more_warnings);
  return 0;
}
