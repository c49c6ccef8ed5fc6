/*
 * Hands out one fresh folder per drag and clears out stale ones on the way: drag_folder finds the
 * root, sweeps it, then creates its folder there.
 */
#include "documents/drag_folder.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <atomic>

#include "lv_base/clock.hpp"
#include "lv_base/private_temp.hpp"

namespace lv_app_lib::documents {

namespace fs = std::filesystem;

void sweep_drag_folders(const fs::path& base, fs::file_time_type now) {
  std::error_code error;
  fs::directory_iterator entries(base, error);
  // Before the first drag the root does not exist, so opening it fails and there is nothing to
  // sweep.
  if (error) return;
  for (const fs::directory_entry& entry : entries) {
    std::error_code entry_error;
    // The entry itself, never what a link points at.
    if (!entry.is_directory(entry_error) || entry.is_symlink(entry_error) || entry_error) continue;
    const fs::file_time_type modified = entry.last_write_time(entry_error);
    if (entry_error || modified > now) continue;
    if (now - modified > drag_folder_lifetime) fs::remove_all(entry.path(), entry_error);
  }
}

std::expected<fs::path, CmdError> drag_root() {
  auto scratch = lv_base::private_temp_base();
  if (!scratch) return std::unexpected(CmdError::from(std::move(scratch.error())));
  return *scratch / "Lorvane-drag";
}

std::expected<fs::path, CmdError> drag_folder() {
  static std::atomic<std::uint64_t> sequence{0};
  auto root = drag_root();
  if (!root) return std::unexpected(std::move(root.error()));
  sweep_drag_folders(*root, fs::file_time_type::clock::now());
  const std::int64_t ms = std::max<std::int64_t>(0, lv_base::now_ms());
  // create_directories reports no error for a folder that already exists, so only the name keeps
  // two drags apart: the process id separates running programs, the sequence separates calls in
  // the same millisecond.
  const fs::path folder = *root / fmt::format("{}-{}-{}", ::getpid(), ms, sequence.fetch_add(1));
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return std::unexpected(CmdError::from(lv_base::IoError::from(error)));
  return folder;
}

}  // namespace lv_app_lib::documents
