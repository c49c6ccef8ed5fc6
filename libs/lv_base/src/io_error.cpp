/*
 * Wraps errno values and error codes in an IoError with the system's text; a context goes in
 * front, as in "child input: No space left on device".
 */
#include "lv_base/io_error.hpp"

#include <fmt/format.h>

namespace lv_base {

IoError IoError::from_errno(int error) { return from(std::error_code(error, std::system_category())); }

IoError IoError::from_errno(int error, std::string_view context) {
  IoError e = from_errno(error);
  e.message = fmt::format("{}: {}", context, e.message);
  return e;
}

IoError IoError::from(std::error_code code) { return {code, code.message()}; }

}  // namespace lv_base
