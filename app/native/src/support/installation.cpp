#include "support/installation.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace lv_app_lib::support {
namespace {

namespace fs = std::filesystem;

bool owned_by_us(const fs::path& path) {
  struct stat info{};
  return ::lstat(path.c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

bool inside(const fs::path& path, const fs::path& folder) {
  auto rest = path.lexically_relative(folder);
  return !rest.empty() && *rest.begin() != ".." && *rest.begin() != ".";
}

// dpkg keeps one list per package of the files it installed, one absolute path a line.
bool listed_by_package_manager(const fs::path& program, const fs::path& lists) {
  std::error_code error;
  for (fs::directory_iterator it(lists, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() != ".list") continue;
    std::ifstream in(it->path());
    for (std::string line; std::getline(in, line);) {
      if (line == program.native()) return true;
    }
  }
  return false;
}

// For file systems that cannot swap two folders in one step.
std::expected<void, std::string> replace_in_two_steps(const fs::path& folder, const fs::path& bundle) {
  // An empty folder that a rename may take over, so the previous installation gets a name of its own.
  std::string kept = (folder.parent_path() / ("." + folder.filename().string() + ".previous-XXXXXX")).string();
  if (::mkdtemp(kept.data()) == nullptr) {
    return std::unexpected(fmt::format("cannot make room for the previous installation: {}", std::strerror(errno)));
  }
  if (std::rename(folder.c_str(), kept.c_str()) != 0) {
    const int why = errno;
    ::rmdir(kept.c_str());
    return std::unexpected(fmt::format("cannot move the installation aside: {}", std::strerror(why)));
  }
  if (std::rename(bundle.c_str(), folder.c_str()) != 0) {
    const int why = errno;
    if (std::rename(kept.c_str(), folder.c_str()) != 0) {
      return std::unexpected(fmt::format(
          "failed to install the update and to restore the previous app, which was left at {}", kept));
    }
    return std::unexpected(fmt::format("cannot put the update in place: {}", std::strerror(why)));
  }
  std::error_code ignored;
  fs::remove_all(kept, ignored);
  return {};
}

}  // namespace

std::expected<Installation, std::string> running_installation() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error || !program.has_parent_path() || program.parent_path() == program.root_path()) {
    return std::unexpected(std::string("Failed to determine updater package extract path"));
  }
  return Installation{program.parent_path(), program.filename().string()};
}

SystemPlaces system_places() {
  const char* home = std::getenv("HOME");
  fs::path home_folder = home != nullptr && home[0] == '/' ? fs::path(home) : fs::path();
  if (home_folder.empty()) {
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_dir != nullptr) {
      home_folder = entry->pw_dir;
    }
  }
  return {home_folder, "/var/lib/dpkg/info"};
}

std::expected<void, std::string> check_self_update(const Installation& installation, const SystemPlaces& places) {
  std::error_code error;
  const fs::path folder = fs::canonical(installation.folder, error);
  const fs::path home = places.home.empty() ? fs::path() : fs::canonical(places.home, error);
  if (error || home.empty() || !inside(folder, home)) {
    return std::unexpected(fmt::format("this copy of {} is not installed under your home folder; update it the way it was installed",
                                       installation.program));
  }
  struct stat program{};
  if (folder.filename() != bundle_folder_name || ::lstat((folder / installation.program).c_str(), &program) != 0 ||
      !S_ISREG(program.st_mode)) {
    return std::unexpected(fmt::format("this copy of {} is not in a {} folder of its own, so it cannot update itself",
                                       installation.program, bundle_folder_name));
  }
  if (!owned_by_us(folder) || !owned_by_us(folder / installation.program)) {
    return std::unexpected(fmt::format("this copy of {} belongs to another user; update it the way it was installed",
                                       installation.program));
  }
  if (::access(folder.parent_path().c_str(), W_OK) != 0) {
    return std::unexpected(fmt::format("the folder {} may not be written, so this copy cannot update itself",
                                       folder.parent_path().string()));
  }
  // The package manager runs as root and leaves its files to root (or to system users): a program
  // owned by an ordinary user is not its, and the lists (megabytes) are read only for root's own.
  if (::geteuid() == 0 && listed_by_package_manager(folder / installation.program, places.package_lists)) {
    return std::unexpected(fmt::format("this copy of {} is managed by the package manager; update it there",
                                       installation.program));
  }
  return {};
}

std::expected<void, std::string> replace_installation(const Installation& installation, const fs::path& bundle) {
  const fs::path& folder = installation.folder;
  // One step, so there is never a moment without an installation: the update takes the folder's
  // place and the previous copy ends up where the update was.
  if (::renameat2(AT_FDCWD, bundle.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) == 0) {
    std::error_code ignored;
    fs::remove_all(bundle, ignored);
    return {};
  }
  if (errno != EINVAL && errno != ENOSYS) {
    return std::unexpected(fmt::format("cannot put the update in place: {}", std::strerror(errno)));
  }
  return replace_in_two_steps(folder, bundle);
}

}  // namespace lv_app_lib::support
