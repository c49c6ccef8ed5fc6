#pragma once
// A drag root laid out the way the program prepares drags: one folder holding a picture and its
// preview, and a file of the user's outside the root.

#include <filesystem>
#include <fstream>
#include <string>

#include "lv_test/scratch_dir.hpp"

namespace lv_shell::detail {

struct PreparedDrag {
  PreparedDrag() {
    std::filesystem::create_directories(folder);
    write(file);
    write(icon);
    write(users_file);
  }
  static void write(const std::filesystem::path& path) { std::ofstream(path) << "picture"; }

  lv_test::ScratchDir scratch;
  std::filesystem::path root = scratch / "Lorvane-drag";
  std::filesystem::path folder = root / "41-1700000000000-0";
  std::filesystem::path file = folder / "Screenshot.png";
  std::filesystem::path icon = folder / ".drag-preview.png";
  std::filesystem::path users_file = scratch / "holiday.png";
};

}  // namespace lv_shell::detail
