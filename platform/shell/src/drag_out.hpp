#pragma once
// Files dragged out of a window into other programs. The page names the files, and a page is outside
// input: only files that the program itself prepared for dragging out may leave, never the user's own
// files or anything a link leads to.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lv_shell::detail {

struct FileDrag {
  std::vector<std::filesystem::path> files;
  std::filesystem::path icon;  // a picture shown under the pointer while dragging
};

enum class DragEnd { dropped, cancelled };

// The answer of a drag once it is over.
std::string_view drag_end_json(DragEnd end);

// `path` when it names a regular file in a folder directly inside `root`, reached without any link;
// otherwise why not.
std::expected<std::filesystem::path, std::string> prepared_drag_file(std::string_view path,
                                                                     const std::filesystem::path& root);

}  // namespace lv_shell::detail
