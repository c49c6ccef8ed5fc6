#pragma once
// The scratch folder of every test, and reading and writing small text files in it.

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "lv_test/scratch_dir.hpp"

namespace lv_db::testing {

using lv_test::ScratchDir;

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace lv_db::testing
