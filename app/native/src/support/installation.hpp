#pragma once
// Where the running program is installed and whether it may replace itself there. Only a copy the user
// unpacked under their own home folder updates itself; a copy owned by another user, by the system or
// by the package manager is updated the way it was installed, and no administrator rights are asked for.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace lv_app_lib::support {

// The one folder an update package holds, and so the name of every folder that may be replaced by
// one: a program sitting loose in a shared folder such as ~/bin is not a bundle of its own.
inline constexpr std::string_view bundle_folder_name = "Lorvane";

struct Installation {
  std::filesystem::path folder;  // holds the program and its helpers; replaced as a whole
  std::string program;           // the program's file name in it
};

struct SystemPlaces {
  std::filesystem::path home;
  std::filesystem::path package_lists;  // the package manager's lists of installed files
};

// The folder of /proc/self/exe.
std::expected<Installation, std::string> running_installation();

// This user's home folder and dpkg's lists.
SystemPlaces system_places();

// Why `installation` may not replace itself; none when it may.
std::expected<void, std::string> check_self_update(const Installation& installation, const SystemPlaces& places);

// Puts `bundle` (a folder on the same file system) in place of the installation, keeping the previous
// one until the new one is there and putting it back when that fails.
std::expected<void, std::string> replace_installation(const Installation& installation,
                                                      const std::filesystem::path& bundle);

}  // namespace lv_app_lib::support
