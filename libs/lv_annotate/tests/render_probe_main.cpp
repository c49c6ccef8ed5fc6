// Draws one of the huge annotation cases on a small picture in a process of its own, so that a test
// can measure its time and peak memory alone. Prints the report ("drawn N", then the warnings, one a
// line) and last "peak KB", the process's peak resident size.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "huge_annotations.hpp"
#include "lv_annotate/render.hpp"

namespace {

// The "VmHWM" line of /proc/self/status, in kilobytes.
std::string peak_resident_kb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::to_string(std::stoull(line.substr(6)));
  }
  return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lv_annotate::raster;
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
  std::printf("peak %s\n", peak_resident_kb().c_str());
  return 0;
}
