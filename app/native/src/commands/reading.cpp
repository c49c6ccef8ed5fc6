/*
 * Runs text recognition and sheet detection on the full-resolution pixels of an open picture. Both
 * commands get them through open_pixels, which refuses a buffer that does not match its stated
 * size before either reader receives it. The text command supplies the system's backend to
 * recognize_text_impl, which takes the backend as a parameter so that another can be put in its
 * place.
 */
#include "commands/reading.hpp"

#include <nlohmann/json.hpp>

#include "commands/bodies.hpp"
#include "lv_base/json_write.hpp"
#include "lv_edit/document.hpp"

namespace lv_app_lib::commands {
namespace {

// The open picture's full-resolution pixels, refused when the buffer is not as long as its size says.
std::expected<lv_edit::RgbaRaster, CmdError> open_pixels(AppState& state, std::uint64_t doc_id) {
  auto picture = state.store.full_image(doc_id);
  if (!picture) return std::unexpected(CmdError::from(std::move(picture.error())));
  if (!picture->holds_its_pixels()) return std::unexpected(CmdError::inconsistent_buffer());
  return std::move(*picture);
}

}  // namespace

std::expected<std::vector<lv_edit::vision::TextLine>, CmdError> recognize_text_impl(
    AppState& state, std::uint64_t doc_id, const lv_edit::vision::TextBackend& backend) {
  auto picture = open_pixels(state, doc_id);
  // A picture that cannot be fetched keeps its own error; only a failure of the reading below
  // becomes "unavailable".
  if (!picture) return std::unexpected(std::move(picture.error()));
  auto lines = lv_edit::vision::recognize_text(*picture, backend);
  if (!lines) return std::unexpected(CmdError{ErrorCode::unavailable, lines.error().text()});
  return std::move(*lines);
}

Outcome recognize_text(Context&, std::shared_ptr<AppState> state, std::uint64_t doc_id) {
  auto lines = recognize_text_impl(*state, doc_id, lv_edit::vision::system_text_backend());
  if (!lines) return std::unexpected(std::move(lines.error()));
  Json answer = Json::array();
  for (const lv_edit::vision::TextLine& line : *lines) answer.push_back(lv_edit::vision::to_json(line));
  return answer;
}

Outcome detect_document(Context&, std::shared_ptr<AppState> state, std::uint64_t doc_id) {
  auto picture = open_pixels(*state, doc_id);
  if (!picture) return std::unexpected(std::move(picture.error()));
  const std::optional<lv_edit::DocumentCorners> found = lv_edit::detect_document(*picture);
  Json answer = Json::object();
  if (found) {
    Json quad = Json::array();
    for (const lv_edit::Point& corner : found->corners) quad.push_back(lv_edit::to_json(corner));
    answer["quad"] = std::move(quad);
    answer["confidence"] = lv_base::json::float_value(found->confidence);
  } else {
    // Finding no sheet is an answer and not a failure: the page gets the same two keys, with a
    // null quad and zero confidence.
    answer["quad"] = nullptr;
    answer["confidence"] = 0.0;
  }
  return answer;
}

}  // namespace lv_app_lib::commands
