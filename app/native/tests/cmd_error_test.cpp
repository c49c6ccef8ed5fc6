/*
 * Checks how failures from file access, the engine and the editor become the pair of code and
 * message that commands answer with. Each source error goes through an overload of
 * `CmdError::from`, which picks the code and carries the text over; `to_json` then writes the pair
 * for the front end. Because the texts are compared whole, rewording an error in a lower layer
 * shows up here too.
 */
#include "lv_app_lib/cmd_error.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "lv_base/json_write.hpp"
#include "lv_edit/error.hpp"
#include "lv_engine/error.hpp"

namespace lv_app_lib {
namespace {

using lv_base::IoError;
using lv_engine::EngineError;

TEST(CmdError, WritesCodeThenMessage) {
  CmdError e{ErrorCode::not_found, "io error: gone \"x\""};
  // Compared as text, which fixes `code` before `message` and the escaping of quotes inside the
  // message.
  EXPECT_EQ(lv_base::json::to_compact_text(e.to_json()),
            R"({"code":"not_found","message":"io error: gone \"x\""})");
  EXPECT_EQ(CmdError::invalid("bad region"), (CmdError{ErrorCode::invalid, "bad region"}));
}

TEST(CmdError, CodeNamesAreTheOnesTheFrontEndMatches) {
  // The list is kept by hand: a new code is not covered until it gets a row here.
  const std::pair<ErrorCode, std::string_view> names[] = {
      {ErrorCode::invalid, "invalid"},
      {ErrorCode::io, "io"},
      {ErrorCode::not_found, "not_found"},
      {ErrorCode::unsupported, "unsupported"},
      {ErrorCode::decode_failed, "decode_failed"},
      {ErrorCode::too_large, "too_large"},
      {ErrorCode::cancelled, "cancelled"},
      {ErrorCode::unavailable, "unavailable"},
      {ErrorCode::busy, "busy"},
      {ErrorCode::redaction_failed, "redaction_failed"},
      {ErrorCode::permission_denied, "permission_denied"},
      {ErrorCode::resize_denied, "resize_denied"},
      {ErrorCode::pdf, "pdf"},
  };
  for (const auto& [code, name] : names) EXPECT_EQ(code_name(code), name);
}

TEST(CmdError, FromIoErrorTellsAMissingFileFromOtherFailures) {
  // Nothing may come between the failed open and the line that reads `errno`, since another
  // library call could overwrite it.
  ASSERT_EQ(::open("/nonexistent/lorvane/picture.png", O_RDONLY), -1);
  CmdError missing = CmdError::from(IoError::from_errno(errno));
  EXPECT_EQ(missing, (CmdError{ErrorCode::not_found, std::strerror(ENOENT)}));

  // Only a file that does not exist gets its own code. A denied access becomes `io`, although
  // `permission_denied` exists as a code. The last check takes the same condition in as a standard
  // error code instead of an errno number.
  EXPECT_EQ(CmdError::from(IoError::from_errno(EACCES)).code, ErrorCode::io);
  EXPECT_EQ(CmdError::from(IoError::from_errno(ENOSPC)).code, ErrorCode::io);
  EXPECT_EQ(CmdError::from(IoError::from(std::make_error_code(std::errc::no_such_file_or_directory))).code,
            ErrorCode::not_found);
}

TEST(CmdError, FromEngineErrorKeepsTheEngineText) {
  struct Case {
    EngineError error;
    ErrorCode code;
  };
  // Decoding has a code of its own, but a failed encode is reported as `io`. An I/O error inside
  // an engine error is still told apart by its cause.
  const Case cases[] = {
      {EngineError::io(IoError::from_errno(ENOENT)), ErrorCode::not_found},
      {EngineError::io(IoError::from_errno(EACCES)), ErrorCode::io},
      {EngineError::unsupported("x"), ErrorCode::unsupported},
      {EngineError::decode("x"), ErrorCode::decode_failed},
      {EngineError::too_large(20000, 20000, 268435456), ErrorCode::too_large},
      {EngineError::encode("x"), ErrorCode::io},
  };
  for (const auto& c : cases) {
    CmdError converted = CmdError::from(c.error);
    EXPECT_EQ(converted.code, c.code) << c.error.text();
    EXPECT_EQ(converted.message, c.error.text());
  }
  // The engine puts "io error: " in front of the system's text; an `IoError` converted directly
  // has no such prefix.
  EXPECT_EQ(CmdError::from(EngineError::io(IoError::from_errno(ENOENT))).message,
            std::string("io error: ") + std::strerror(ENOENT));
}

TEST(CmdError, FromEditErrorMapsEachKind) {
  using lv_edit::EditError;
  // Invalid and unavailable edits get a prefix, while a failed one passes its text through bare
  // under `io`. The too-large row is a real excess: 70000 x 4000 is 280000000 pixels.
  const std::pair<EditError, CmdError> cases[] = {
      {EditError::invalid("region is empty"), {ErrorCode::invalid, "invalid edit: region is empty"}},
      {EditError::too_large(70000, 4000, 268435456),
       {ErrorCode::too_large, "result of 70000x4000 exceeds the limit of 268435456 pixels"}},
      {EditError::cancelled(), {ErrorCode::cancelled, "cancelled"}},
      {EditError::unavailable("no model"), {ErrorCode::unavailable, "unavailable: no model"}},
      {EditError::failed("disk full"), {ErrorCode::io, "disk full"}},
  };
  for (const auto& [error, expected] : cases) EXPECT_EQ(CmdError::from(error), expected);
}

}  // namespace
}  // namespace lv_app_lib
