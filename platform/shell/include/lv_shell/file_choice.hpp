#pragma once
// The desktop's file dialogs as the shell shows them: choosing files or a folder to open, a path to
// save to, and a plain message. What a dialog shows is data here; the toolkit part is the shell's.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lv_shell {

struct FileFilter {
  std::string name;                     // "Images"
  std::vector<std::string> extensions;  // without the dot: "png", "jpg"
};

enum class ChoiceMode { open_files, open_folder, save };

struct FileChoice {
  ChoiceMode mode = ChoiceMode::open_files;
  bool multiple = false;  // open_files only
  std::string title;
  std::optional<std::string> accept_label;  // the toolkit's own when none
  std::vector<FileFilter> filters;          // none: every file
  // save: the folder and name proposed; open: the folder to start in.
  std::optional<std::string> default_path;
};

// Absolute paths in the order the dialog gives them; empty when it was dismissed.
using ChosenPaths = std::function<void(std::vector<std::string>)>;

enum class MessageKind { info, warning, error };

struct MessageBox {
  std::string title;
  std::string message;
  MessageKind kind = MessageKind::info;
};

// The pattern that matches a file name ending in "." and `extension`, whatever the case of its
// letters ("png" gives "*.[pP][nN][gG]"); none for an extension with anything but ASCII letters,
// digits, "+", "-" and "_", which a pattern could not match literally.
std::optional<std::string> extension_pattern(std::string_view extension);

}  // namespace lv_shell
