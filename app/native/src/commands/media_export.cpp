// Saving an animation or a video with the editor's annotations and crop: the renderer draws, the crop
// cuts as it does for stills, and lv_media decides how often and runs the frames.

#include "commands/media_export.hpp"

#include <algorithm>

#include "commands/bodies.hpp"
#include "commands/edit_progress.hpp"
#include "documents/crop.hpp"
#include "documents/render_pipeline.hpp"
#include "lv_media/annotated_export.hpp"
#include "lv_media/video.hpp"

namespace lv_app_lib::commands {
namespace {

using lv_annotate::model::Annotation;

// Pixelation and erasure take their pixels from the picture under them, so they move with it.
bool follows_picture(std::span<const Annotation> annotations) {
  // One redaction that is not solid is enough: a solid one beside a pixelated one gives true,
  // while solid ones alone, or no annotations, give false.
  return std::ranges::any_of(annotations, [](const Annotation& annotation) {
    const auto* redaction = std::get_if<Annotation::Redaction>(&annotation.kind);
    return redaction != nullptr && redaction->method != lv_annotate::model::RedactionMethod::solid;
  });
}

// Builds the callbacks that lv_media runs during an export. The draw callback holds state and job
// by reference, so both must outlive the export; the crop is held by value.
lv_media::FrameDrawing drawing_for(AppState& state, const AnnotatedCopy& job) {
  lv_media::FrameDrawing drawing;
  drawing.draw = [&state, &job](lv_media::Raster& picture) -> std::expected<void, std::string> {
    auto report = documents::burn_in(state, picture, job.annotations);
    if (!report) return std::unexpected(std::move(report.error().message));
    // Drawing without an error is not enough: the report must also pass verification, or the frame
    // is answered as failed.
    if (auto verified = documents::require_verified(*report); !verified)
      return std::unexpected(std::move(verified.error().message));
    return {};
  };
  // Without a crop the callback stays unset.
  if (job.crop)
    drawing.crop = [crop = *job.crop](std::uint32_t width,
                                      std::uint32_t height) -> std::expected<lv_media::PixelBox, std::string> {
      // The crop is fitted to the width and height passed in by the caller, and a crop that leaves
      // no box becomes an error.
      const auto box = documents::snap_crop(crop, width, height);
      if (!box) return std::unexpected("crop is empty or outside the image");
      return lv_media::PixelBox{box->x, box->y, box->width, box->height};
    };
  drawing.follows_picture = follows_picture(job.annotations);
  return drawing;
}

}  // namespace

// Runs the export with the progress callback wrapped, so that a stop asked for by the callback can
// be told apart from a real failure afterwards.
std::expected<void, CmdError> export_video_impl(AppState& state, const AnnotatedCopy& job,
                                                const lv_media::ProgressFunction& progress) {
  (void)state.font_set();
  bool stopped = false;
  auto exported = lv_media::export_annotated_video(job.source, job.output, drawing_for(state, job),
                                                   [&progress, &stopped](float fraction) {
                                                     const bool go_on = progress(fraction);
                                                     // Once set it stays set, even if a later call to
                                                     // progress returned true.
                                                     stopped = stopped || !go_on;
                                                     return go_on;
                                                   });
  // Success is looked at first: a video that was finished counts as saved even when a stop was
  // asked for near the end.
  if (exported) return {};
  // Whatever the frame pump made of the stop, the user asked for it.
  if (stopped) return std::unexpected(CmdError{ErrorCode::cancelled, "saving was cancelled"});
  return std::unexpected(CmdError::from(std::move(exported.error())));
}

std::expected<void, CmdError> with_video_progress(Context& ctx, std::string_view window, AppState& state,
                                                  const AnnotatedCopy& job) {
  // Takes the same slot as an image edit, so cancel_edit reaches a video export too. The guard is
  // declared before the progress object, which keeps a reference to the guard's flag, and so
  // outlives it.
  auto guard = EditGuard::acquire(state.edit_slot);
  if (!guard) return std::unexpected(std::move(guard.error()));
  ExportProgress progress(guard->cancel_flag(), [&ctx, window](std::string_view payload) {
    (void)ctx.emit_to(window, "edit-progress", payload);  // a lost event only delays the bar
  });
  // Passed by reference because the throttle inside holds a mutex and cannot be copied, which a
  // std::function would need.
  return export_video_impl(state, job, std::ref(progress));
}

// Takes no edit slot and reports no progress, so cancel_edit does not stop it, unlike the video
// path.
std::expected<void, CmdError> export_animated_impl(AppState& state, const AnnotatedCopy& job) {
  (void)state.font_set();
  auto exported = lv_media::export_annotated_animation(job.source, job.output, drawing_for(state, job));
  if (!exported) return std::unexpected(CmdError::from(std::move(exported.error())));
  return {};
}

Outcome export_animated(Context& ctx, std::string window, std::shared_ptr<AppState> state,
                        std::string source_path, std::vector<Annotation> annotations,
                        std::optional<lv_annotate::model::Rect> crop, std::string out_path) {
  const AnnotatedCopy job{source_path, annotations, crop, out_path};
  // The source file decides the path, not the output name: a video goes through the edit slot with
  // progress events, anything else is exported as an animation.
  auto exported = lv_media::is_annotatable_video(job.source) ? with_video_progress(ctx, window, *state, job)
                                                             : export_animated_impl(*state, job);
  if (!exported) return std::unexpected(std::move(exported.error()));
  return Json(nullptr);
}

}  // namespace lv_app_lib::commands
