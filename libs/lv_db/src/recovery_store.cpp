/*
 * Names the folders and files of recovery sessions, and loads, saves and deletes them. Ids and
 * picture names are checked before they are used, since both arrive as plain text and end up as
 * file names. Saving writes the manifest first and clears out unnamed pictures after it. A picture
 * must therefore be stored before the manifest that names it, and a save in between that does not
 * name it removes it.
 */
#include "lv_db/recovery_store.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <set>
#include <system_error>

#include "lv_base/regular_file.hpp"
#include "lv_base/utf8.hpp"
#include "store_files.hpp"

namespace lv_db::recovery {

namespace {

constexpr std::size_t longest_session_id = 200;
constexpr std::string_view manifest_name = "manifest.json";

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::uint64_t now_ms() {
  using namespace std::chrono;
  const auto since_epoch = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return since_epoch < 0 ? 0 : static_cast<std::uint64_t>(since_epoch);
}

std::string image_file_name(std::uint64_t picture_id) { return fmt::format("img-{}.png", picture_id); }

// The id becomes a single folder name under the root. No separator is among the allowed characters
// and the two dot names are refused, so the path cannot leave the root; "a..b" is still a valid
// id.
bool is_session_id(std::string_view id) {
  if (id.empty() || id.size() > longest_session_id || id == "." || id == "..") return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_ascii_digit(c) || c == '-' || c == '.' ||
           c == '_';
  });
}

bool is_image_file_name(std::string_view name) {
  constexpr std::string_view prefix = "img-", suffix = ".png";
  // The prefix and suffix take 8 characters, so "img-.png" stops here for want of a digit, while
  // "img-7.png" has 9 and leaves "7" to be checked.
  if (name.size() <= prefix.size() + suffix.size()) return false;
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return std::all_of(digits.begin(), digits.end(), is_ascii_digit);
}

StoreResult<std::filesystem::path> RecoveryStore::session_dir(std::string_view id) const {
  if (!is_session_id(id)) return std::unexpected(invalid_session_id(id));
  return root_ / id;
}

StoreResult<std::filesystem::path> RecoveryStore::ensure_session_dir(std::string_view id) const {
  auto dir = session_dir(id);
  if (!dir) return dir;
  if (auto made = make_private_dirs(root_); !made) return std::unexpected(made.error());
  if (auto made = make_private_dirs(*dir); !made) return std::unexpected(made.error());
  return dir;
}

StoreResult<Manifest> RecoveryStore::load_manifest(std::string_view id) const {
  auto dir = session_dir(id);
  if (!dir) return std::unexpected(dir.error());
  // Only a regular file is read: a pipe put in its place would block the reader for ever.
  auto file = lv_base::RegularFile::open(*dir / manifest_name);
  if (!file) return std::unexpected(DbError::io(std::move(file.error())));
  std::string text(file->size(), '\0');
  auto read = file->read_at(0, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()});
  if (!read) return std::unexpected(DbError::io(std::move(read.error())));
  // The read may return fewer bytes than the size promised; the unread rest would be NUL
  // characters after the JSON.
  text.resize(*read);
  auto manifest = parse_manifest(text);
  if (!manifest) return std::unexpected(DbError::invalid(fmt::format("manifest of {}: {}", id, manifest.error())));
  if (manifest->version != manifest_version) {
    return std::unexpected(DbError::invalid(fmt::format("unsupported manifest version {}", manifest->version)));
  }
  // Callers go on to use the id inside the manifest to find the folder. If a folder had been
  // copied under a new name, that id would lead them to the other session.
  if (manifest->session_id != id) {
    return std::unexpected(
        DbError::invalid(fmt::format("manifest of {} names session {}", id, manifest->session_id)));
  }
  return std::move(*manifest);
}

// Version, id and picture names are all checked before the manifest is replaced, so a refused one
// leaves the old manifest and its pictures in place.
StoreResult<void> RecoveryStore::save_manifest(const Manifest& manifest) const {
  if (manifest.version != manifest_version) {
    return std::unexpected(DbError::invalid(fmt::format("unsupported manifest version {}", manifest.version)));
  }
  auto dir = ensure_session_dir(manifest.session_id);
  if (!dir) return std::unexpected(dir.error());
  std::set<std::string, std::less<>> referenced;
  for (const ManifestItem& item : manifest.items) {
    if (!item.image_file) continue;
    if (!is_image_file_name(*item.image_file)) return std::unexpected(invalid_image_file(*item.image_file));
    referenced.insert(*item.image_file);
  }
  const std::string text = manifest_text(manifest);
  auto written = replace_file(*dir, manifest_name,
                              {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  if (!written) return written;

  // Pictures the new manifest no longer names go; a failure here leaves a file to go next time.
  std::error_code ec;
  // Comes after the replacement so that a crash in between leaves a spare picture, not a manifest
  // naming a deleted one. With img-1.png and img-2.png stored and only the second named, the first
  // goes. Files with other names, such as the manifest and the owner lock, are left alone.
  for (std::filesystem::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = lv_base::utf8::lossy(it->path().filename().native());
    if (is_image_file_name(name) && !referenced.contains(name)) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
  return {};
}

StoreResult<void> RecoveryStore::delete_session(std::string_view id) const {
  auto dir = session_dir(id);
  if (!dir) return std::unexpected(dir.error());
  std::error_code ec;
  // A missing folder is no error to `remove_all`. A failure midway can leave the session partly
  // deleted.
  std::filesystem::remove_all(*dir, ec);
  if (ec) return std::unexpected(DbError::io(lv_base::IoError::from(ec)));
  return {};
}

}  // namespace lv_db::recovery
