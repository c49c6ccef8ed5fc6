#pragma once
// A log folder opened the way the program opens its own, in a scratch folder of the test.

#include <unistd.h>

#include <string>

#include "support/log_folder.hpp"
#include "test_files.hpp"

namespace lv_app_lib::testing {

struct TestLogDir {
  ScratchDir scratch;
  support::LogDir dir;
  TestLogDir() : dir{scratch / "log", support::open_private_folder(scratch / "log").value()} {}
  ~TestLogDir() { ::close(dir.fd); }
  TestLogDir(const TestLogDir&) = delete;
  TestLogDir& operator=(const TestLogDir&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return dir.path / name; }
};

}  // namespace lv_app_lib::testing
