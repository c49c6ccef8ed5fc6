#include "drag_out.hpp"

namespace lv_shell::detail {

namespace fs = std::filesystem;

std::string_view drag_end_json(DragEnd end) {
  return end == DragEnd::dropped ? R"({"result":"dropped"})" : R"({"result":"cancelled"})";
}

std::expected<fs::path, std::string> prepared_drag_file(std::string_view path, const fs::path& root) {
  const std::string refusal = "it is not a file prepared for dragging out";
  if (path.find('\0') != std::string_view::npos) return std::unexpected("the path holds a NUL byte");
  const fs::path file(path);
  // Written the way the preparation writes it: absolute, with no "." or ".." to step elsewhere.
  if (!file.is_absolute() || file.lexically_normal() != file || !file.has_filename())
    return std::unexpected(refusal);
  std::error_code error;
  const fs::path real_root = fs::canonical(root, error);
  if (error) return std::unexpected(refusal);
  const fs::path expected = real_root / file.parent_path().filename() / file.filename();
  // A link anywhere on the way resolves elsewhere.
  const fs::path real = fs::canonical(file, error);
  if (error || real != expected || file.parent_path().parent_path() != root.lexically_normal())
    return std::unexpected(refusal);
  if (!fs::is_regular_file(fs::symlink_status(real, error)) || error) return std::unexpected(refusal);
  return real;
}

}  // namespace lv_shell::detail
