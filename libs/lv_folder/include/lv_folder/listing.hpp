#pragma once
// Which files the folder browser lists, and how: a folder's pictures and documents, the folder of a
// given file with that file picked out, or an explicit list of paths. Listing reads directory entries
// and file status only; no listed file is opened unless the order needs pixel sizes.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lv_base/io_error.hpp"
#include "lv_folder/folder_entry.hpp"

namespace lv_folder {

// By extension alone (ASCII case ignored): jpg, jpeg, png, gif, bmp, tif, tiff, webp, svg, svgz, ora
// and pdf. A name such as ".png" has no extension.
bool is_supported(const std::filesystem::path& path);

// The visible, supported regular files of `folder` (links followed; broken links, links to folders and
// special files left out), sorted by `key`. Fails only when the folder itself cannot be read.
std::expected<std::vector<FolderEntry>, lv_base::IoError> scan(const std::filesystem::path& folder,
                                                               SortKey key);

struct Siblings {
  std::vector<FolderEntry> entries;
  std::optional<std::size_t> selected;  // the entry that is `file`, when it is listed
};

// The listing of the folder that holds `file`, with the index of the entry that resolves to the same
// canonical path.
std::expected<Siblings, lv_base::IoError> siblings(const std::filesystem::path& file, SortKey key);

// The supported regular files among `paths`, kept as written (hidden ones too), each text once at its
// first place. With a key they are sorted; without one they keep the given order.
std::vector<FolderEntry> entries_for_paths(std::span<const std::string> paths, std::optional<SortKey> key);

// A stable sort: names in natural order; newest first; largest first; sized pictures by area, smallest
// first, before those without a size. Ties fall back to the name.
void sort_entries(std::vector<FolderEntry>& entries, SortKey key);

}  // namespace lv_folder
