#include "scratch_folders.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include "lv_base/private_temp.hpp"
#include "lv_base/utf8.hpp"

namespace lv_app_lib {

std::expected<std::filesystem::path, CmdError> fresh_scratch_folder(std::string_view family,
                                                                    std::atomic<std::uint64_t>& sequence) {
  const std::uint64_t number = sequence.fetch_add(1);
  auto base = lv_base::private_temp_base();
  if (!base) return std::unexpected(CmdError::from(std::move(base.error())));
  const std::filesystem::path folder = *base / family / fmt::format("{}-{}", ::getpid(), number);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(CmdError::from(lv_base::IoError::from(error)));
  return folder;
}

namespace commands {

std::expected<std::filesystem::path, CmdError> animation_copy_path(std::string_view file_name) {
  static std::atomic<std::uint64_t> sequence{0};
  auto folder = fresh_scratch_folder("Lorvane-animations", sequence);
  if (!folder) return std::unexpected(std::move(folder.error()));
  const std::string name = std::filesystem::path(file_name).filename().string();
  // "." and ".." would name a folder, not a file inside the fresh one.
  const bool usable = !name.empty() && name != "." && name != ".." && lv_base::utf8::is_valid(name);
  return *folder / (usable ? name : "animation.gif");
}

}  // namespace commands
}  // namespace lv_app_lib
