// The desktop's own services: the open dialog, sharing with other programs, the desktop background,
// cloud-storage folders, opening addresses and revealing files.

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "commands/bodies.hpp"
#include "desktop/addresses.hpp"
#include "desktop/cloud_folders.hpp"
#include "desktop/services.hpp"
#include "desktop/ui_hop.hpp"
#include "lv_base/utf8.hpp"
#include "lv_shell/desktop.hpp"

namespace lv_app_lib::commands {
namespace {

namespace fs = std::filesystem;
using lv_base::json::Json;
using Apps = std::vector<lv_shell::DesktopApp>;

CmdError picture_missing() { return CmdError::invalid("the picture to share is missing"); }

// Links followed: a link to a picture is shared as that picture.
std::expected<void, CmdError> picture_exists(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::unexpected(picture_missing());
  return {};
}

CmdError service_unavailable(std::string_view title) {
  return {ErrorCode::unavailable, fmt::format("\u201c{}\u201d is not available", title)};
}

// The label of the desktop-picture choice, named when no portal can set one.
constexpr std::string_view desktop_picture_title = "Set Desktop Picture";

}  // namespace

Outcome pick_open_paths(Context&, AppHandle& app, std::shared_ptr<desktop::OpenPanel> panel, std::string window,
                        std::vector<std::string> extensions) {
  auto chosen = desktop::answer_from_ui<std::vector<std::string>>(
      app, [panel = std::move(panel), window = std::move(window),
            choice = desktop::open_panel_choice(extensions)](auto answer) {
        panel->open(window, choice, [answer = std::move(answer)](std::vector<std::string> paths) {
          answer(std::move(paths));
        });
      });
  if (!chosen) return std::unexpected(std::move(chosen.error()));
  return Json(std::move(*chosen));
}

Outcome share_services(Context&, AppHandle& app) {
  auto apps = desktop::answer_from_ui<Apps>(
      app, [](auto answer) { answer(lv_shell::apps_for_type(desktop::shared_picture_type)); });
  if (!apps) return std::unexpected(std::move(apps.error()));
  return desktop::services_json(*apps);
}

Outcome share_file(Context&, AppHandle& app, std::string title, std::string path) {
  if (auto exists = picture_exists(path); !exists) return std::unexpected(std::move(exists.error()));
  auto type = lv_shell::content_type_of(path);
  if (!type) return std::unexpected(CmdError{ErrorCode::io, std::move(type.error().message)});
  // A script or a program would be handed to whatever runs it.
  if (!lv_shell::is_picture_type(*type)) return std::unexpected(picture_missing());
  using Shared = std::expected<void, CmdError>;
  auto shared = desktop::answer_from_ui<Shared>(app, [title, path](auto answer) {
    const Apps apps = lv_shell::apps_for_type(desktop::shared_picture_type, lv_shell::AppIcons::left_out);
    const lv_shell::DesktopApp* chosen = desktop::first_titled(apps, title);
    if (chosen == nullptr) return answer(std::unexpected(service_unavailable(title)));
    auto opened = lv_shell::open_with_app(chosen->id, path);
    if (!opened) return answer(std::unexpected(CmdError{ErrorCode::io, std::move(opened.error().message)}));
    answer(Shared{});
  });
  if (!shared) return std::unexpected(std::move(shared.error()));
  if (!*shared) return std::unexpected(std::move(shared->error()));
  return Json(nullptr);
}

Outcome set_desktop_picture(Context&, std::string path) {
  if (auto exists = picture_exists(path); !exists) return std::unexpected(std::move(exists.error()));
  auto set = lv_shell::set_wallpaper(path);
  if (!set) {
    if (set.error().no_portal) return std::unexpected(service_unavailable(desktop_picture_title));
    if (set.error().cancelled) {
      return std::unexpected(CmdError{ErrorCode::cancelled, std::move(set.error().message)});
    }
    return std::unexpected(CmdError{ErrorCode::io, std::move(set.error().message)});
  }
  return Json(nullptr);
}

Outcome cloud_folders(Context&, AppHandle& app) {
  const char* home = std::getenv("HOME");
  std::error_code ec;
  if (home == nullptr || !fs::is_directory(home, ec)) return Json::array();
  const std::vector<cloud::CloudFolder> folders = cloud::find(home);
  const std::vector<std::string> names = cloud::display_names(folders);
  std::vector<std::string> paths;
  for (const cloud::CloudFolder& folder : folders) paths.push_back(lv_base::utf8::lossy(folder.path.native()));
  // Every one is a folder, and asking the file system for its own icon would stall the UI thread on
  // a network or FUSE mount that no longer answers: the theme's folder icon serves them all.
  auto icon = desktop::answer_from_ui<std::optional<std::string>>(app, [](auto answer) {
    auto png = lv_shell::folder_icon();
    answer(png ? std::optional<std::string>(desktop::png_data_url(*png)) : std::nullopt);
  });
  if (!icon) return std::unexpected(std::move(icon.error()));
  Json list = Json::array();
  for (std::size_t i = 0; i < folders.size(); ++i) {
    Json folder = Json::object();
    folder["id"] = folders[i].provider.id;
    folder["name"] = names[i];
    folder["path"] = paths[i];
    folder["icon"] = *icon ? Json(**icon) : Json(nullptr);
    list.push_back(std::move(folder));
  }
  return list;
}

Outcome open_url(Context&, std::string url) {
  if (!openable_url(url)) return std::unexpected(CmdError::invalid("only web and mail links can be opened"));
  // Like a program that starts and then reports a failure, a desktop with no program for the address
  // is not the caller's error: it is logged, and the call succeeds.
  if (auto opened = lv_shell::open_address(mail_fields_kept(url)); !opened) {
    spdlog::warn("no program opened a link: {}", opened.error().message);
  }
  return Json(nullptr);
}

Outcome reveal_in_folder(Context&, std::string path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return std::unexpected(CmdError{ErrorCode::not_found, "the file is no longer there"});
  }
  auto shown = lv_shell::show_in_file_manager(path);
  if (shown) return Json(nullptr);
  spdlog::info("no file manager showed {}: {}; opening its folder", lv_base::utf8::quoted(path),
               shown.error().message);
  std::error_code ec;
  fs::path full = fs::absolute(path, ec);
  if (ec) full = path;
  if (auto opened = lv_shell::open_location(full.parent_path()); !opened) {
    spdlog::warn("no program opened the folder of {}: {}", lv_base::utf8::quoted(path), opened.error().message);
  }
  return Json(nullptr);
}

}  // namespace lv_app_lib::commands
