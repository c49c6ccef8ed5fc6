/*
 * Turns an open picture into two files in one fresh drag folder, the export itself and a small PNG
 * icon, and returns both paths. The steps run in order and stop at the first error; a folder
 * already made is then left for a later sweep.
 */
#include "documents/drag_out.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "documents/drag_folder.hpp"
#include "documents/flat_export.hpp"
#include "documents/preview.hpp"
#include "documents/render_pipeline.hpp"
#include "lv_base/utf8.hpp"
#include "lv_engine/encode.hpp"
#include "lv_engine/error.hpp"
#include "support/capped_file.hpp"

namespace lv_app_lib::documents {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::expected<void, CmdError> write_new_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  // O_EXCL makes the open fail if the name exists, even as a link, so nothing is overwritten.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  auto failure = [] { return CmdError::from(lv_base::IoError::from_errno(errno)); };
  if (fd < 0) return std::unexpected(failure());
  if (!support::write_all(fd, {reinterpret_cast<const char*>(bytes.data()), bytes.size()})) {
    // errno is read before close, which may change it.
    const CmdError error = failure();
    ::close(fd);
    return std::unexpected(error);
  }
  // Some file systems report a failed write only on close.
  if (::close(fd) != 0) return std::unexpected(failure());
  return {};
}

std::string drag_file_name(std::string_view file_name) {
  const std::string name = fs::path(file_name).filename().string();
  // "shots/" has an empty last component and becomes "image.png". Refusing a leading dot also
  // rules out ".." and a clash with ".drag-preview.png" in the same folder.
  if (name.empty() || name.front() == '.' || !lv_base::utf8::is_valid(name)) return "image.png";
  return name;
}

std::expected<DragFile, CmdError> prepare_drag_impl(
    AppState& state, std::uint64_t doc_id, std::span<const lv_annotate::model::Annotation> annotations,
    const std::optional<lv_annotate::model::Rect>& crop, std::string_view file_name,
    const std::optional<ExportOptions>& options, const std::optional<Padding>& pad) {
  const std::string name = drag_file_name(file_name);
  auto folder = drag_folder();
  if (!folder) return std::unexpected(std::move(folder.error()));
  const fs::path file = *folder / name;
  if (!lv_base::utf8::is_valid(file.native())) {
    return std::unexpected(CmdError::invalid("temporary path is not valid UTF-8"));
  }
  if (auto exported = export_impl(state, doc_id, annotations, file.native(), crop, options, pad); !exported) {
    return std::unexpected(std::move(exported.error()));
  }
  // The export leaves only an encoded file, so the icon needs its own flattening, made from the
  // same annotations, crop and padding.
  auto flat = render_pipeline(state, doc_id, annotations, crop, pad);
  if (!flat) return std::unexpected(std::move(flat.error()));
  const lv_engine::Raster icon =
      preview(lv_engine::Raster{flat->width, flat->height, std::move(flat->pixels)}, drag_icon_side);
  auto png = lv_engine::encode::encode(icon, {lv_engine::encode::ExportKind::Png});
  if (!png) return std::unexpected(CmdError::from(std::move(png.error())));
  const fs::path icon_path = *folder / ".drag-preview.png";
  if (auto written = write_new_file(icon_path, *png); !written)
    return std::unexpected(std::move(written.error()));
  // The folder's path passed the UTF-8 check above as part of `file`, so lossy changes nothing
  // here.
  return DragFile{file.native(), lv_base::utf8::lossy(icon_path.native())};
}

}  // namespace lv_app_lib::documents
