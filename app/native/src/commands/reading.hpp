#pragma once
// Reading an open picture without changing it: its text and the corners of a sheet of paper in it.

#include <cstdint>
#include <expected>
#include <vector>

#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/cmd_error.hpp"
#include "lv_edit/text.hpp"
#include "lv_edit/text_backend.hpp"

namespace lv_app_lib::commands {

// The picture's lines of text as `backend` reads them. Every failure of the reading itself answers code
// "unavailable" with the edit error's text: the editor then tells the user that reading text cannot be
// done here, whatever the cause.
std::expected<std::vector<lv_edit::vision::TextLine>, CmdError> recognize_text_impl(
    AppState& state, std::uint64_t doc_id, const lv_edit::vision::TextBackend& backend);

}  // namespace lv_app_lib::commands
