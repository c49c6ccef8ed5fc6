// Animations and videos dragged out of a window: a file in a fresh drag folder, with the drag picture
// beside it. An annotated copy is remembered for a while, so that dragging the same thing again costs
// nothing.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "commands/bodies.hpp"
#include "commands/media_export.hpp"
#include "documents/drag_cache.hpp"
#include "documents/drag_folder.hpp"
#include "documents/drag_out.hpp"
#include "documents/fixed_drag_icon.hpp"
#include "lv_base/regular_file.hpp"
#include "lv_base/utf8.hpp"
#include "lv_media/animation_rewrite.hpp"
#include "lv_media/media_probe.hpp"
#include "lv_media/video.hpp"
#include "support/capped_file.hpp"

namespace lv_app_lib::commands {
namespace {

namespace fs = std::filesystem;

std::string as_text(const fs::path& path) { return lv_base::utf8::lossy(path.native()); }

// The last component of `file_name` when it is a name one can show; else one after the kind of media
// in its own format ("video.mov", "animation.webp"), so a video never travels under a GIF's name.
std::string animated_drag_name(std::string_view file_name, const fs::path& source) {
  const std::string name = fs::path(file_name).filename().native();
  if (!name.empty() && name.front() != '.' && lv_base::utf8::is_valid(name)) return name;
  const auto probe = lv_media::probe_media(source);
  if (!probe || probe->kind == lv_media::MediaKind::still)
    return lv_media::is_annotatable_video(source) ? "video.mp4" : "animation.gif";
  return (probe->kind == lv_media::MediaKind::video ? "video." : "animation.") + probe->format;
}

CmdError io_failure(int code) { return CmdError::from(lv_base::IoError::from_errno(code)); }

// A copy of its own, never a second name of the source: a program that edits a dropped file in place
// must not reach the user's original. A clone shares the blocks until one side is written, where the
// file system can make one.
std::expected<void, CmdError> copy_apart(const fs::path& source, const fs::path& output) {
  auto from = lv_base::RegularFile::open(source);
  if (!from) return std::unexpected(CmdError::from(std::move(from.error())));
  const int to = ::open(output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (to < 0) return std::unexpected(io_failure(errno));
  std::expected<void, CmdError> copied;
  if (::ioctl(to, FICLONE, from->descriptor()) != 0) {
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    for (std::uint64_t offset = 0;;) {
      auto read = from->read_at(offset, buffer);
      if (!read) {
        copied = std::unexpected(CmdError::from(std::move(read.error())));
        break;
      }
      if (*read == 0) break;
      if (!support::write_all(to, {reinterpret_cast<const char*>(buffer.data()), *read})) {
        copied = std::unexpected(io_failure(errno));
        break;
      }
      offset += *read;
    }
  }
  if (::close(to) != 0 && copied) copied = std::unexpected(io_failure(errno));
  if (!copied) ::unlink(output.c_str());
  return copied;
}

std::expected<fs::path, CmdError> write_preview(const fs::path& folder) {
  const fs::path icon = folder / ".drag-preview.png";
  if (auto written = documents::write_new_file(icon, documents::fixed_drag_icon_png()); !written)
    return std::unexpected(std::move(written.error()));
  return icon;
}

std::expected<documents::DragFile, CmdError> animated_drag(Context& ctx, std::string_view window, AppState& state,
                                                           const fs::path& source,
                                                           std::span<const lv_annotate::model::Annotation> annotations,
                                                           const std::optional<lv_annotate::model::Rect>& crop,
                                                           std::string_view file_name) {
  const std::string name = animated_drag_name(file_name, source);
  const auto key = documents::drag_key(source, annotations, crop, name);
  if (key)
    if (auto cached = documents::drag_cache().cached(*key)) return *cached;
  auto folder = documents::drag_folder();
  if (!folder) return std::unexpected(std::move(folder.error()));
  const AnnotatedCopy job{source, annotations, crop, *folder / name};
  const auto made = annotations.empty() && !crop                    ? copy_apart(source, job.output)
                    : lv_media::is_annotatable_video(source) ? with_video_progress(ctx, window, state, job)
                                                             : export_animated_impl(state, job);
  if (!made) return std::unexpected(std::move(made.error()));
  auto icon = write_preview(*folder);
  if (!icon) return std::unexpected(std::move(icon.error()));
  const documents::DragFile file{as_text(job.output), as_text(*icon)};
  if (key) documents::drag_cache().remember(*key, file);
  return file;
}

}  // namespace

Outcome prepare_animated_drag(Context& ctx, std::string window, std::shared_ptr<AppState> state,
                              std::string source_path, std::vector<lv_annotate::model::Annotation> annotations,
                              std::optional<lv_annotate::model::Rect> crop, std::string file_name) {
  auto file = animated_drag(ctx, window, *state, source_path, annotations, crop, file_name);
  if (!file) return std::unexpected(std::move(file.error()));
  return documents::to_json(*file);
}

// Nothing to turn or mirror: the file itself is dragged, as a file manager would drag it.
Outcome prepare_media_drag(Context&, std::string path, lv_media::MediaTransform transform) {
  auto folder = documents::drag_folder();
  if (!folder) return std::unexpected(std::move(folder.error()));
  fs::path output = path;
  if (transform.rotate != 0 || transform.flip) {
    const std::string name = fs::path(path).filename().native();
    output = *folder / (!name.empty() && lv_base::utf8::is_valid(name) ? name : "media");
    if (auto saved = lv_media::save_media_transformed(path, output, transform); !saved)
      return std::unexpected(CmdError::from(std::move(saved.error())));
  }
  auto icon = write_preview(*folder);
  if (!icon) return std::unexpected(std::move(icon.error()));
  return documents::to_json(documents::DragFile{as_text(output), as_text(*icon)});
}

}  // namespace lv_app_lib::commands
