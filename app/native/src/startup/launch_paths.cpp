/*
 * Turns command-line arguments into canonical paths of existing files and folders, in argument
 * order; arguments that do not qualify are silently left out.
 */
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "lv_app_lib/startup.hpp"
#include "lv_base/utf8.hpp"

namespace lv_app_lib {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> launch_path(const fs::path& arg) {
  struct stat info {};
  if (::stat(arg.c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
    return std::nullopt;
  }
  std::error_code ec;
  fs::path canonical = fs::canonical(arg, ec);
  if (ec || !lv_base::utf8::is_valid(canonical.native())) return std::nullopt;
  return canonical.native();
}

std::vector<std::string> launch_paths(std::span<const std::string> args, const fs::path& cwd) {
  std::vector<std::string> paths;
  for (const std::string& arg : args) {
    if (arg.empty()) continue;
    // Joining with an absolute argument yields that argument alone, and an empty `cwd` leaves a
    // relative one to the process's own working directory.
    if (auto path = launch_path(cwd / arg)) paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace

std::vector<std::string> initial_paths_from_args(std::span<const std::string> args) {
  if (args.empty()) return {};
  // Skips the program name; the check above is needed because `subspan(1)` on an empty span is
  // undefined.
  return launch_paths(args.subspan(1), {});
}

std::vector<std::string> second_launch_paths(std::span<const std::string> args, const std::string& cwd) {
  return launch_paths(args, cwd);
}

}  // namespace lv_app_lib
