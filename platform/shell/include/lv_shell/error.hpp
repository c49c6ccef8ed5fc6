#pragma once
// The shell's own failures (a closed event loop, an unknown window, malformed event data). The texts
// reach the page or the log as they are.

#include <string>

namespace lv_shell {

struct ShellError {
  std::string message;
  friend bool operator==(const ShellError&, const ShellError&) = default;
};

}  // namespace lv_shell
