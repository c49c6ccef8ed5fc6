// Draws one of the huge annotation cases on a small picture in a process of its own, so that a test
// can measure its time and peak memory alone. Prints the report ("drawn N", then the warnings, one a
// line) and reports its own peak memory.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "huge_annotations.hpp"
#include "lv_annotate/render.hpp"
#include "lv_test/child_run.hpp"

int main(int argc, char** argv) {
  using namespace lv_annotate::raster;
  std::atexit(lv_test::report_own_peak);
  if (argc != 2) {
    std::fputs("usage: lv_annotate_render_probe CASE\n", stderr);
    return 2;
  }
  const std::vector<lv_annotate::model::Annotation> list{testing::huge_case(argv[1])};
  std::vector<std::uint8_t> rgba(std::size_t{testing::kHugeCaseWidth} * testing::kHugeCaseHeight * 4, 255);
  const auto fonts = lv_annotate::text::FontSet::system();
  const auto report = render(testing::kHugeCaseWidth, testing::kHugeCaseHeight, rgba, list, fonts);
  if (!report) {
    std::printf("error: %s\n", report.error().message().c_str());
    return 1;
  }
  std::printf("drawn %llu\n", static_cast<unsigned long long>(report->drawn));
  for (const std::string& warning : report->warnings) std::printf("%s\n", warning.c_str());
  return 0;
}
