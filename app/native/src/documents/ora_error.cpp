/*
 * Unwraps the I/O cause when the error holds one, and otherwise passes on its text.
 */
#include "documents/ora_error.hpp"

#include <variant>

namespace lv_app_lib::documents {

CmdError ora_error(lv_ora::OraError error) {
  if (auto* io = std::get_if<lv_ora::OraError::Io>(&error.value())) return CmdError::from(io->error);
  return {ErrorCode::io, error.text()};
}

}  // namespace lv_app_lib::documents
