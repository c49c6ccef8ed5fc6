// A document opened in a process of its own, so that a test can measure its peak memory and time
// alone: "lv_app_open_probe FILE" prints "opened N annotations" or "error: CODE MESSAGE". It reports
// its own peak memory.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "documents/document_file.hpp"
#include "lv_test/child_run.hpp"

int main(int argc, char** argv) {
  std::atexit(lv_test::report_own_peak);
  if (argc != 2) {
    std::fputs("usage: lv_app_open_probe FILE\n", stderr);
    return 2;
  }
  const auto opened = lv_app_lib::documents::open_document_impl(argv[1]);
  if (!opened) {
    std::printf("error: %s %s\n", std::string(lv_app_lib::code_name(opened.error().code)).c_str(),
                opened.error().message.c_str());
    return 1;
  }
  std::filesystem::remove_all(std::filesystem::path(opened->source_path).parent_path());
  std::printf("opened %zu annotations\n", opened->annotations.size());
  return 0;
}
