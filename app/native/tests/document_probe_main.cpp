// A document opened in a process of its own, so that a test can measure its peak memory and time alone:
// "lv_app_document_probe FILE" prints the path of the source's copy, or "error: CODE MESSAGE". It
// reports its own peak memory.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "documents/document_file.hpp"
#include "lv_test/child_run.hpp"

int main(int argc, char** argv) {
  std::atexit(lv_test::report_own_peak);
  if (argc != 2) {
    std::fputs("usage: lv_app_document_probe FILE\n", stderr);
    return 2;
  }
  const auto opened = lv_app_lib::documents::open_document_impl(argv[1]);
  if (!opened) {
    std::printf("error: %s %s\n", std::string(lv_app_lib::code_name(opened.error().code)).c_str(),
                opened.error().message.c_str());
    return 1;
  }
  std::printf("%s\n", opened->source_path.c_str());
  return 0;
}
