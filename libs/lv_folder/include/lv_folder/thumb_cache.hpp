#pragma once
// The on-disk thumbnail cache: a folder of JPEG and PNG files named by a hash of what identifies a
// listed file's content (path, size, modification time) and the requested side. There is no index and
// no lock: a thumbnail appears under its name only through the rename of a complete temporary file,
// a hit renews the file's modification time, and pruning deletes the least recently used files first.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lv_base/io_error.hpp"
#include "lv_folder/folder_entry.hpp"

namespace lv_folder {

struct Thumbnail {
  std::vector<std::uint8_t> bytes;
  std::string_view mime;  // "image/jpeg" or "image/png"
};

class ThumbCache {
 public:
  ThumbCache(std::filesystem::path dir, std::uint64_t max_bytes);

  // 64 lower-case hexadecimal digits: BLAKE3 of "{path}|{size}|{modifiedMs}|{max_side}|1".
  static std::string key(const FolderEntry& entry, std::uint32_t max_side);

  // The JPEG of the key if it can be read, else its PNG; a hit's modification time becomes now.
  std::optional<Thumbnail> get(const FolderEntry& entry, std::uint32_t max_side) const;

  // Writes a temporary file and renames it over the key's file. Only "image/jpeg" and "image/png" are
  // stored; any other type fails ("unsupported thumbnail mime") and writes nothing.
  std::expected<void, lv_base::IoError> put(const FolderEntry& entry, std::uint32_t max_side,
                                            std::span<const std::uint8_t> bytes, std::string_view mime) const;

  // The cached thumbnail, or the one `produce()` makes (std::expected<Thumbnail, E>), stored on the
  // way; a failure to store it is ignored, a failure to produce it is handed back unchanged.
  template <class Produce>
  auto get_or_create(const FolderEntry& entry, std::uint32_t max_side, Produce&& produce) const
      -> decltype(produce()) {
    if (auto hit = get(entry, max_side)) return std::move(*hit);
    auto made = produce();
    if (made) (void)put(entry, max_side, made->bytes, made->mime);
    return made;
  }

  // Deletes thumbnails, oldest modification first, until they total at most the limit, and removes
  // temporary files that a crashed writer left behind (older than an hour). Returns the thumbnail
  // bytes freed; fails only when the folder cannot be listed.
  std::expected<std::uint64_t, lv_base::IoError> prune() const;

  const std::filesystem::path& dir() const { return dir_; }
  std::uint64_t max_bytes() const { return max_bytes_; }

 private:
  std::filesystem::path dir_;
  std::uint64_t max_bytes_;
};

}  // namespace lv_folder
