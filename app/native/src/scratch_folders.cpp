/*
 * Gives each request a folder named after this process and a counter, so that a later run can tell
 * from the name alone whether the owner still lives. animation_copy_path picks a file name inside
 * such a folder; purge_animation_folders reads the names back and deletes those of ended
 * processes. Both use the same private base and family name.
 */
#include "scratch_folders.hpp"

#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "lv_base/private_temp.hpp"
#include "lv_base/utf8.hpp"

namespace lv_app_lib {

std::expected<std::filesystem::path, CmdError> fresh_scratch_folder(std::string_view family,
                                                                    std::atomic<std::uint64_t>& sequence) {
  // The number is spent even when a later step fails. create_directories accepts a folder that
  // already exists, so within a process only this counter keeps folders apart.
  const std::uint64_t number = sequence.fetch_add(1);
  auto base = lv_base::private_temp_base();
  if (!base) return std::unexpected(CmdError::from(std::move(base.error())));
  const std::filesystem::path folder = *base / family / fmt::format("{}-{}", ::getpid(), number);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(CmdError::from(lv_base::IoError::from(error)));
  return folder;
}

namespace {

constexpr std::string_view animations_family = "Lorvane-animations";

// The process id of a "{pid}-{n}" folder name, or 0 for any other name.
pid_t owner_of(std::string_view name) {
  const std::size_t dash = name.find('-');
  // "4242-7" passes, while "-7", "4242-" and "4242" do not.
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return 0;
  if (name.find_first_not_of("0123456789-") != std::string_view::npos || name.find('-', dash + 1) != std::string_view::npos)
    return 0;
  pid_t pid = 0;
  // A number too large for pid_t fails here and yields 0.
  const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
  return error == std::errc() && end == name.data() + dash ? pid : 0;
}

// Signal 0 delivers nothing and only tests the process; EPERM means it exists but belongs to
// another user.
bool is_running(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

namespace commands {

void purge_animation_folders() {
  auto base = lv_base::private_temp_base();
  if (!base) return;
  std::error_code error;
  // When the family folder is missing, the iterator starts at its end and the loop does not run.
  for (const auto& entry : std::filesystem::directory_iterator(*base / animations_family, error)) {
    const pid_t owner = owner_of(entry.path().filename().string());
    if (owner > 0 && !is_running(owner)) std::filesystem::remove_all(entry.path(), error);
  }
}

std::expected<std::filesystem::path, CmdError> animation_copy_path(std::string_view file_name) {
  static std::atomic<std::uint64_t> sequence{0};
  auto folder = fresh_scratch_folder(animations_family, sequence);
  if (!folder) return std::unexpected(std::move(folder.error()));
  // Keeping only the last component holds the copy inside its folder: "../x/cat.gif" becomes
  // "cat.gif".
  const std::string name = std::filesystem::path(file_name).filename().string();
  // "." and ".." would name a folder, not a file inside the fresh one.
  const bool usable = !name.empty() && name != "." && name != ".." && lv_base::utf8::is_valid(name);
  return *folder / (usable ? name : "animation.gif");
}

}  // namespace commands
}  // namespace lv_app_lib
