// One edited copy written in a process of its own, so that a test can measure its peak memory and time
// alone:
//   lv_pdf_write_probe SOURCE OUTPUT PAGE    lays a 612 x 792 overlay with one mark over page PAGE (1-based)
// prints "written" or "error: TEXT". It reports its own peak memory.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lv_pdf/edit.hpp"
#include "lv_test/child_run.hpp"

int main(int argc, char** argv) {
  std::atexit(lv_test::report_own_peak);
  if (argc != 4) {
    std::fputs("usage: lv_pdf_write_probe SOURCE OUTPUT PAGE\n", stderr);
    return 2;
  }
  lv_pdf::Overlay overlay{std::nullopt, 612,         792, std::vector<std::uint8_t>(612 * 792 * 4, 0),
                          {},           std::nullopt};
  overlay.rgba[3] = 255;
  const std::vector<lv_pdf::PageEdit> edits{{std::stoul(argv[3]) - 1, overlay, std::nullopt}};
  const auto written = lv_pdf::write_edited(argv[1], edits, argv[2]);
  if (!written) {
    std::printf("error: %s\n", written.error().text().c_str());
    return 1;
  }
  std::puts("written");
  return 0;
}
