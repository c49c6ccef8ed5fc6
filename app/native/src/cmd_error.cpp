/*
 * Turns the errors of the file, engine and edit layers into one command error with a code and a
 * message, and writes it as JSON. For engine and edit errors the code follows from the alternative
 * their variant holds. An I/O error, direct or wrapped in an engine error, goes through io_code,
 * so a missing file gets the same code by both routes. to_json takes the code's text from
 * code_name.
 */
#include "lv_app_lib/cmd_error.hpp"

#include <nlohmann/json.hpp>

#include "lv_base/overloaded.hpp"
#include "lv_edit/error.hpp"
#include "lv_engine/error.hpp"

namespace lv_app_lib {
namespace {

ErrorCode io_code(const lv_base::IoError& error) {
  return error.is_not_found() ? ErrorCode::not_found : ErrorCode::io;
}

}  // namespace

std::string_view code_name(ErrorCode code) {
  switch (code) {
    case ErrorCode::invalid: return "invalid";
    case ErrorCode::io: return "io";
    case ErrorCode::not_found: return "not_found";
    case ErrorCode::unsupported: return "unsupported";
    case ErrorCode::decode_failed: return "decode_failed";
    case ErrorCode::too_large: return "too_large";
    case ErrorCode::cancelled: return "cancelled";
    case ErrorCode::unavailable: return "unavailable";
    case ErrorCode::busy: return "busy";
    case ErrorCode::redaction_failed: return "redaction_failed";
    case ErrorCode::permission_denied: return "permission_denied";
    case ErrorCode::resize_denied: return "resize_denied";
    case ErrorCode::pdf: return "pdf";
  }
  // Reached only for a value outside the listed codes. The switch has no default, so a compiler
  // that checks enum switches can point out a new code without a name.
  return "io";
}

// A braced list is evaluated left to right, so io_code reads the error before its message is moved
// out.
CmdError CmdError::from(lv_base::IoError error) { return {io_code(error), std::move(error.message)}; }

CmdError CmdError::from(lv_engine::EngineError error) {
  using E = lv_engine::EngineError;
  // A missing file gives not_found here, while other I/O errors and a failed encode give io.
  // std::visit needs a lambda for each alternative, so a new one does not compile until it is
  // given a code.
  ErrorCode code = std::visit(lv_base::Overloaded{
                                  [](const E::Io& e) { return io_code(e.error); },
                                  [](const E::Unsupported&) { return ErrorCode::unsupported; },
                                  [](const E::Decode&) { return ErrorCode::decode_failed; },
                                  [](const E::TooLarge&) { return ErrorCode::too_large; },
                                  [](const E::Encode&) { return ErrorCode::io; },
                              },
                              error.value());
  return {code, error.text()};
}

CmdError CmdError::from(const lv_edit::EditError& error) {
  using E = lv_edit::EditError;
  // The edit's own failure is told without the "edit failed: " of its text.
  if (const auto* failed = std::get_if<E::Failed>(&error.value())) return {ErrorCode::io, failed->message};
  // Failed has already returned above, but the visitor must still cover it to compile.
  ErrorCode code = std::visit(lv_base::Overloaded{
                                  [](const E::Invalid&) { return ErrorCode::invalid; },
                                  [](const E::TooLarge&) { return ErrorCode::too_large; },
                                  [](const E::Cancelled&) { return ErrorCode::cancelled; },
                                  [](const E::Unavailable&) { return ErrorCode::unavailable; },
                                  [](const E::Failed&) { return ErrorCode::io; },
                              },
                              error.value());
  return {code, error.text()};
}

lv_base::json::Json CmdError::to_json() const {
  // A bare error becomes a plain JSON string and its code is dropped; any other becomes an object
  // such as {"code": "busy", "message": "text"}.
  if (bare) return message;
  lv_base::json::Json out = lv_base::json::Json::object();
  out["code"] = std::string(code_name(code));
  out["message"] = message;
  return out;
}

}  // namespace lv_app_lib
