#pragma once
// The desktop's own programs and services, reached through GIO and the session bus: the programs that
// open a type of file and their icons, the icons of files, the default handlers of addresses, the file
// manager and the desktop portal's wallpaper. Programs are started by GIO from their desktop files,
// never through a shell.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lv_shell/error.hpp"

namespace lv_shell {

using PngBytes = std::vector<std::uint8_t>;

struct DesktopApp {
  std::string id;     // the desktop file's id ("org.gnome.eog.desktop")
  std::string title;  // the name the desktop shows for it
  std::optional<PngBytes> icon;
};

// Whether a listing renders each program's icon, or only its title is wanted.
enum class AppIcons { rendered, left_out };

// UI thread. The programs the desktop offers for files of `content_type` ("image/png"), its default
// first; programs without a desktop file are left out, as they cannot be started by id, and so is
// this program.
std::vector<DesktopApp> apps_for_type(const std::string& content_type, AppIcons icons = AppIcons::rendered);

// Any thread. The content type of the file, from its name and its first bytes.
std::expected<std::string, ShellError> content_type_of(const std::filesystem::path& file);

// Any thread. Whether files of `content_type` are pictures ("image/png", "image/svg+xml"; not a script
// or a program), by the desktop's type database and its subtypes.
bool is_picture_type(const std::string& content_type);

// UI thread. Starts the program of that desktop-file id with the file; does not wait for it.
std::expected<void, ShellError> open_with_app(const std::string& app_id, const std::filesystem::path& file);

// UI thread. The icon theme's picture of a folder, without looking at any folder on disk.
std::optional<PngBytes> folder_icon();

// Any thread. Hands the address to the default program for its scheme.
std::expected<void, ShellError> open_address(const std::string& uri);

// Any thread. Hands the file or folder to its default program (a folder to the file manager).
std::expected<void, ShellError> open_location(const std::filesystem::path& path);

// Any thread. Asks the file manager on the session bus (org.freedesktop.FileManager1) to show the
// item at `path` selected in its folder. The path is made absolute but otherwise sent as it is.
std::expected<void, ShellError> show_in_file_manager(const std::filesystem::path& path);

struct WallpaperError {
  bool no_portal = false;  // no desktop portal with a wallpaper interface answers on the session bus
  bool cancelled = false;  // the user turned the portal's dialog down
  std::string message;
};

// Not the UI thread: waits, up to a minute, for the portal's answer, which may come after a dialog.
// Asks the desktop portal to make the picture the desktop background.
std::expected<void, WallpaperError> set_wallpaper(const std::filesystem::path& picture);

}  // namespace lv_shell
