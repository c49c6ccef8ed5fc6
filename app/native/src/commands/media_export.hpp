#pragma once
// Annotated copies of animations and videos: what saving one and dragging one out share. A video's
// copy holds the edit slot, reports its progress to the calling window and stops when the edit is
// cancelled; an animation's takes no slot and reports nothing.

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "commands/command.hpp"
#include "lv_annotate/annotation.hpp"
#include "lv_annotate/geometry.hpp"
#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/cmd_error.hpp"
#include "lv_media/video_contract.hpp"

namespace lv_app_lib::commands {

struct AnnotatedCopy {
  std::filesystem::path source;
  std::span<const lv_annotate::model::Annotation> annotations;  // in the frame's pixels
  std::optional<lv_annotate::model::Rect> crop;                 // in the frame's pixels
  std::filesystem::path output;
};

// The video copy under the edit slot ("busy" while another edit holds it), with "edit-progress"
// events {"fraction", "stage": "Saving video"} to `window`.
std::expected<void, CmdError> with_video_progress(Context& ctx, std::string_view window, AppState& state,
                                                  const AnnotatedCopy& job);

// A false answer of `progress` makes the copy fail with "cancelled", "saving was cancelled".
std::expected<void, CmdError> export_video_impl(AppState& state, const AnnotatedCopy& job,
                                                const lv_media::ProgressFunction& progress);

std::expected<void, CmdError> export_animated_impl(AppState& state, const AnnotatedCopy& job);

}  // namespace lv_app_lib::commands
