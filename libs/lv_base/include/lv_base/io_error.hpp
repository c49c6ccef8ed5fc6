#pragma once
// An operating-system I/O failure: what went wrong (its error code, whose kind callers test, e.g. to
// tell a missing file from a refused one) and the text shown to the user.

#include <string>
#include <string_view>
#include <system_error>

namespace lv_base {

struct IoError {
  std::error_code code;
  std::string message;

  // The system's text for `error` (an errno value).
  static IoError from_errno(int error);
  // The system's text for `error`, after `context` and ": ".
  static IoError from_errno(int error, std::string_view context);
  static IoError from(std::error_code code);

  bool is_not_found() const { return code == std::errc::no_such_file_or_directory; }
};

}  // namespace lv_base
