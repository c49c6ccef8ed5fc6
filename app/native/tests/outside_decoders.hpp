#pragma once
// Decoders no one here wrote (ImageMagick, pngcheck, webpinfo, tiffinfo, Python's zipfile), run as
// child processes on the files the program writes. A test skips when its tool is not installed.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "lv_test/child_run.hpp"

namespace lv_app_lib::testing {

inline bool installed(const std::string& program) { return std::filesystem::exists(program); }

struct ToolRun {
  bool ok = false;  // exited with status 0
  std::string output;
};

inline ToolRun run_tool(const std::vector<std::string>& argv) {
  const lv_test::ChildRun run = lv_test::run_child(argv, std::chrono::seconds(60));
  return {run.exit_code == 0, run.output};
}

// "PNG 40 30": the format and size ImageMagick reads from the file.
inline std::string identify(const std::filesystem::path& file) {
  return run_tool({"/usr/bin/identify", "-format", "%m %w %h", file.string()}).output;
}

// The pixels ImageMagick decodes, as straight 8-bit RGBA.
inline std::string decoded_rgba(const std::filesystem::path& file) {
  return run_tool({"/usr/bin/convert", file.string(), "-depth", "8", "rgba:-"}).output;
}

}  // namespace lv_app_lib::testing

#define LV_REQUIRE_TOOL(program) \
  if (!::lv_app_lib::testing::installed(program)) GTEST_SKIP() << program << " is not installed"
