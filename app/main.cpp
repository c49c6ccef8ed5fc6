#include <cstdio>
#include <string_view>

#include "lv_app_lib/lib.hpp"
#include "lv_shell/config.hpp"

namespace {

// Answered here, before the shell starts: a running Lorvane would otherwise take these words as a
// second launch and look for files of that name. A file called so opens as ./--version.
bool answered_alone(int argc, char** argv) {
  if (argc != 2) return false;
  const std::string_view word = argv[1];
  const auto& identity = lv_shell::identity();
  if (word == "--version") {
    std::printf("%.*s %.*s\n", static_cast<int>(identity.product_name.size()), identity.product_name.data(),
                static_cast<int>(identity.version.size()), identity.version.data());
    return true;
  }
  if (word == "--help") {
    std::printf(
        "Usage: lorvane [FILE|FOLDER ...]\n"
        "Opens pictures, Lorvane documents, animations, videos, PDFs and folders in Lorvane;\n"
        "a running Lorvane opens them in its window. See lorvane(1).\n"
        "  --version  print the version and end\n"
        "  --help     print this text and end\n");
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (answered_alone(argc, argv)) return 0;
  return lv_app_lib::run(argc, argv);
}
