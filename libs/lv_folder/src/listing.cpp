#include "lv_folder/listing.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "lv_base/regular_file.hpp"
#include "lv_base/utf8.hpp"
#include "lv_folder/dimensions.hpp"
#include "lv_folder/natural_order.hpp"
#include "text_pieces.hpp"

namespace lv_folder {
namespace {

constexpr std::array<std::string_view, 12> kListedExtensions = {
    "jpg", "jpeg", "png", "gif", "bmp", "tif", "tiff", "webp", "svg", "svgz", "ora", "pdf"};

// Milliseconds since 1970, truncated; 0 for earlier times and for times beyond 64 bits.
std::int64_t modified_ms(const struct stat& status) {
  const std::int64_t seconds = status.st_mtim.tv_sec;
  const std::int64_t millis = status.st_mtim.tv_nsec / 1'000'000;
  if (seconds < 0 || seconds > (std::numeric_limits<std::int64_t>::max() - millis) / 1000) return 0;
  return seconds * 1000 + millis;
}

// The entry for a path when it names a regular file once links are followed. `stat` neither opens
// nor waits on what it looks at, so a pipe or a link loop costs one failed or refused call.
std::optional<FolderEntry> regular_file_entry(std::string path, std::string name) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return FolderEntry{std::move(path), std::move(name), static_cast<std::uint64_t>(status.st_size),
                     modified_ms(status), std::nullopt};
}

// The entry for a path read from a folder, unless its name is not UTF-8, is hidden or is not of a listed
// type, or its status cannot be read (a broken link, a file removed since its folder was read), or it is
// not a regular file, or its path is not UTF-8 (the folder's own name too).
std::optional<FolderEntry> listed_entry(const std::filesystem::path& in_folder) {
  std::string name = in_folder.filename().string();
  if (!lv_base::utf8::is_valid(name) || name.starts_with('.') || !is_supported(name)) return std::nullopt;
  std::string path = in_folder.string();
  if (!lv_base::utf8::is_valid(path)) return std::nullopt;
  return regular_file_entry(std::move(path), std::move(name));
}

void order(std::vector<FolderEntry>& entries, SortKey key) {
  if (key == SortKey::dimensions) dimensions::fill(entries);
  sort_entries(entries, key);
}

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

bool is_supported(const std::filesystem::path& path) {
  const std::optional<std::string> extension = lower_extension(path);
  return extension &&
         std::find(kListedExtensions.begin(), kListedExtensions.end(), *extension) != kListedExtensions.end();
}

std::expected<std::vector<FolderEntry>, lv_base::IoError> scan(const std::filesystem::path& folder,
                                                               SortKey key) {
  if (auto nul = lv_base::check_no_nul(folder); !nul) return std::unexpected(nul.error());
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::unexpected(lv_base::IoError::from(ec));
  std::vector<FolderEntry> entries;
  // An entry that cannot be listed is passed over and reading goes on. A failure to read the folder's
  // next records ends the iterator, as the stream cannot be read past it: the entries read stay listed.
  for (; it != std::filesystem::directory_iterator(); it.increment(ec))
    if (auto entry = listed_entry(it->path())) entries.push_back(std::move(*entry));
  order(entries, key);
  return entries;
}

std::expected<Siblings, lv_base::IoError> siblings(const std::filesystem::path& file, SortKey key) {
  if (auto nul = lv_base::check_no_nul(file); !nul) return std::unexpected(nul.error());
  std::filesystem::path parent = file.parent_path();
  if (parent.empty()) parent = ".";
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::canonical(file, ec);
  if (ec) return std::unexpected(lv_base::IoError::from(ec));
  auto entries = scan(parent, key);
  if (!entries) return std::unexpected(std::move(entries.error()));
  Siblings out{std::move(*entries), std::nullopt};
  for (std::size_t i = 0; i < out.entries.size(); ++i) {
    const std::filesystem::path resolved = std::filesystem::canonical(out.entries[i].path, ec);
    if (!ec && resolved == target) {
      out.selected = i;
      break;
    }
  }
  return out;
}

std::vector<FolderEntry> entries_for_paths(std::span<const std::string> paths, std::optional<SortKey> key) {
  std::vector<FolderEntry> entries;
  std::unordered_set<std::string_view> taken;
  for (const std::string& path : paths) {
    if (has_nul(path) || !is_supported(path)) continue;
    std::string name = std::filesystem::path(path).filename().string();
    if (name.empty() || !lv_base::utf8::is_valid(name) || taken.contains(path)) continue;
    if (auto entry = regular_file_entry(path, std::move(name))) {
      taken.insert(path);
      entries.push_back(std::move(*entry));
    }
  }
  if (key) order(entries, *key);
  return entries;
}

void sort_entries(std::vector<FolderEntry>& entries, SortKey key) {
  const auto by_name = [](const FolderEntry& a, const FolderEntry& b) { return compare_names(a.name, b.name) < 0; };
  switch (key) {
    case SortKey::name:
      std::stable_sort(entries.begin(), entries.end(), by_name);
      return;
    case SortKey::modified:
      std::stable_sort(entries.begin(), entries.end(), [&](const FolderEntry& a, const FolderEntry& b) {
        if (a.modified_ms != b.modified_ms) return a.modified_ms > b.modified_ms;
        return by_name(a, b);
      });
      return;
    case SortKey::size:
      std::stable_sort(entries.begin(), entries.end(), [&](const FolderEntry& a, const FolderEntry& b) {
        if (a.size != b.size) return a.size > b.size;
        return by_name(a, b);
      });
      return;
    case SortKey::dimensions:
      std::stable_sort(entries.begin(), entries.end(), [&](const FolderEntry& a, const FolderEntry& b) {
        if (a.dimensions.has_value() != b.dimensions.has_value()) return a.dimensions.has_value();
        if (a.dimensions) {
          const std::uint64_t area_a = std::uint64_t{a.dimensions->width} * a.dimensions->height;
          const std::uint64_t area_b = std::uint64_t{b.dimensions->width} * b.dimensions->height;
          if (area_a != area_b) return area_a < area_b;
        }
        return by_name(a, b);
      });
      return;
  }
}

}  // namespace lv_folder
