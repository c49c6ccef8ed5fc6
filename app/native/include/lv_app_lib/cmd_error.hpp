#pragma once
// The failure of every command, as the front end receives it: {"code": "...", "message": "..."}.
// Component errors become a CmdError only here, at the command boundary.

#include <string>
#include <string_view>

#include "lv_base/io_error.hpp"
#include "lv_base/json_read.hpp"

namespace lv_engine {
class EngineError;
}
namespace lv_edit {
class EditError;
}

namespace lv_app_lib {

enum class ErrorCode {
  invalid,
  io,
  not_found,
  unsupported,
  decode_failed,
  too_large,
  cancelled,
  unavailable,
  busy,
  redaction_failed,
  permission_denied,
  resize_denied,
  pdf,  // the PDF writer's own failure, with its text
};

// "invalid", "io", "not_found", ... as the front end matches them.
std::string_view code_name(ErrorCode code);

struct CmdError {
  ErrorCode code;
  std::string message;
  // Sent as the bare message text, not as {"code","message"}: the one command whose front end
  // expects a string.
  bool bare = false;

  static CmdError invalid(std::string message) { return {ErrorCode::invalid, std::move(message)}; }

  // "not_found" for a missing file, "io" for every other I/O failure.
  static CmdError from(lv_base::IoError error);
  // The engine error's own text, with the code its kind maps to.
  static CmdError from(lv_engine::EngineError error);
  // The edit error's text with the code its kind maps to; a failure of the edit itself gives code "io"
  // and its own message, without the "edit failed: " of the text.
  static CmdError from(const lv_edit::EditError& error);

  // A picture whose buffer is not as long as its size says (`Raster::holds_its_pixels`).
  static CmdError inconsistent_buffer() { return {ErrorCode::io, "image buffer has inconsistent size"}; }

  static CmdError bare_text(std::string message) { return {ErrorCode::io, std::move(message), true}; }

  // {"code": ..., "message": ...}, in that order; a bare error is its message as a JSON string.
  lv_base::json::Json to_json() const;

  friend bool operator==(const CmdError&, const CmdError&) = default;
};

}  // namespace lv_app_lib
