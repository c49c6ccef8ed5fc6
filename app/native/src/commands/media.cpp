// The media commands: what a file is, opening it for playing, decoding an animation for frame-by-frame
// playback, turned or mirrored copies, one edit applied to every frame, and cut videos. The work is
// lv_media's; here are the order of the steps, the output names and the answers.

#include <fmt/format.h>

#include <atomic>
#include <filesystem>

#include "commands/bodies.hpp"
#include "lv_base/regular_file.hpp"
#include "lv_base/utf8.hpp"
#include "lv_edit/apply.hpp"
#include "lv_media/animation.hpp"
#include "lv_media/animation_rewrite.hpp"
#include "lv_media/media_probe.hpp"
#include "lv_media/video.hpp"
#include "scratch_folders.hpp"

namespace lv_media {

lv_base::json::Status read_json(const lv_base::json::Json& v, MediaTransform& out,
                                const lv_base::json::ReadContext& ctx) {
  std::uint16_t rotate = 0;
  bool flip = false;
  const std::array fields{lv_base::json::required("rotate", rotate), lv_base::json::required("flip", flip)};
  auto status = lv_base::json::read_record(v, "struct MediaTransform", fields, ctx);
  if (status) out = {rotate, flip};
  return status;
}

}  // namespace lv_media

namespace lv_app_lib::commands {
namespace {

// What `load_animation` keeps of one animation: frames of at most 4,000,000 pixels, 384 MiB in all.
constexpr std::uint64_t kAnimationPixelLimit = 4'000'000;
constexpr std::uint64_t kAnimationByteLimit = 402'653'184;

Json probe_json(const lv_media::MediaProbe& probe) {
  Json answer = Json::object();
  answer["kind"] = lv_media::media_kind_name(probe.kind);
  answer["format"] = probe.format;
  answer["save"] = probe.save ? Json(*probe.save) : Json(nullptr);
  return answer;
}

std::string file_name_of(const std::filesystem::path& path, std::string_view otherwise) {
  const std::string name = path.filename().string();
  return !name.empty() && lv_base::utf8::is_valid(name) ? name : std::string(otherwise);
}

// The answer for a new file: its canonical path where there is one, as text.
Json answer_path(const std::filesystem::path& made) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::canonical(made, error);
  return lv_base::utf8::lossy((error ? made : canonical).string());
}

}  // namespace

Outcome probe_media(Context&, std::string path) {
  const auto probe = lv_media::probe_media(path);
  return probe ? probe_json(*probe) : Json(nullptr);
}

// The probe first, the size second, the admission last: a file that is not media, or whose size cannot
// be read, is never admitted.
Outcome open_media(Context&, AppHandle& app, std::string path) {
  const auto probe = lv_media::probe_media(path);
  if (!probe) return std::unexpected(CmdError{ErrorCode::unsupported, "not an animation or a video"});
  if (auto checked = lv_base::check_no_nul(path); !checked) return std::unexpected(CmdError::from(checked.error()));
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return std::unexpected(CmdError::from(lv_base::IoError::from(error)));
  if (auto admitted = app.admit_asset(path); !admitted)
    return std::unexpected(CmdError{ErrorCode::io, std::move(admitted.error())});
  Json answer = Json::object();
  answer["path"] = path;
  answer["fileName"] = file_name_of(path, "media");
  answer["fileSize"] = std::uint64_t(size);
  const Json described = probe_json(*probe);
  answer["kind"] = described["kind"];
  answer["format"] = described["format"];
  answer["save"] = described["save"];
  return answer;
}

Outcome save_media(Context&, std::string path, std::string out_path, lv_media::MediaTransform transform) {
  if (auto saved = lv_media::save_media_transformed(path, out_path, transform); !saved)
    return std::unexpected(CmdError::from(std::move(saved.error())));
  return Json(nullptr);
}

Outcome transform_animation(Context&, std::string path, lv_media::MediaTransform transform) {
  auto output = animation_copy_path(path);
  if (!output) return std::unexpected(std::move(output.error()));
  if (auto saved = lv_media::save_media_transformed(path, *output, transform); !saved)
    return std::unexpected(CmdError::from(std::move(saved.error())));
  return answer_path(*output);
}

std::expected<std::filesystem::path, CmdError> edit_animation_impl(const AppState& state,
                                                                   const std::filesystem::path& source,
                                                                   const lv_edit::EditOp& op) {
  auto output = animation_copy_path(source.string());
  if (!output) return std::unexpected(std::move(output.error()));
  // Not cancellable, and without progress: the edit runs beside image edits, outside their slot.
  static const std::atomic<bool> never_cancelled{false};
  const lv_edit::EditContext context{[](float, std::string_view) {}, never_cancelled};
  const lv_media::FrameFunction edit_frame =
      [&](std::uint64_t, lv_media::Raster frame) -> std::expected<lv_media::Raster, lv_media::EngineError> {
    auto edited = lv_edit::apply(frame, op, state.max_pixels, context);
    if (!edited) return std::unexpected(lv_media::EngineError::encode(CmdError::from(edited.error()).message));
    return std::move(edited->picture);
  };
  auto rewritten = lv_media::is_annotatable_video(source)
                       ? lv_media::rewrite_video(source, *output, edit_frame, [](float) { return true; })
                       : lv_media::rewrite_animation(source, *output, edit_frame);
  if (!rewritten) return std::unexpected(CmdError::from(std::move(rewritten.error())));
  return *output;
}

Outcome edit_animation(Context&, std::shared_ptr<AppState> state, std::string path, lv_edit::EditOp op) {
  auto output = edit_animation_impl(*state, path, op);
  if (!output) return std::unexpected(std::move(output.error()));
  return answer_path(*output);
}

Outcome load_animation(Context&, std::shared_ptr<AppState> state, std::string path) {
  auto decoded = lv_media::decode_animation(path, kAnimationPixelLimit, kAnimationByteLimit);
  if (!decoded) return std::unexpected(CmdError::from(std::move(decoded.error())));
  auto animation = std::make_shared<const lv_media::DecodedAnimation>(std::move(*decoded));
  Json answer = Json::object();
  answer["id"] = state->add_animation(animation);
  answer["width"] = animation->width;
  answer["height"] = animation->height;
  answer["frameWidth"] = animation->frame_width;
  answer["frameHeight"] = animation->frame_height;
  answer["delays"] = animation->delays;
  return answer;
}

// A failed cut leaves its new folder behind, empty.
Outcome trim_video(Context&, std::string path, double start, double end) {
  auto output = animation_copy_path(path);
  if (!output) return std::unexpected(std::move(output.error()));
  if (auto trimmed = lv_media::trim_video(path, *output, start, end); !trimmed)
    return std::unexpected(CmdError::from(std::move(trimmed.error())));
  return answer_path(*output);
}

}  // namespace lv_app_lib::commands
