// A document opened in a process of its own, so that a test can measure its peak memory alone:
// "open FILE" prints the path of the source's copy, or "error: MESSAGE".

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "documents/document_file.hpp"
#include "lv_test/child_run.hpp"

int main(int argc, char** argv) {
  std::atexit(lv_test::report_own_peak);
  if (argc != 3 || std::string_view(argv[1]) != "open") {
    std::fputs("usage: lv_app_document_probe open FILE\n", stderr);
    return 2;
  }
  const auto opened = lv_app_lib::documents::open_document_impl(argv[2]);
  if (!opened) {
    std::printf("error: %s\n", opened.error().message.c_str());
    return 1;
  }
  std::printf("%s\n", opened->source_path.c_str());
  return 0;
}
