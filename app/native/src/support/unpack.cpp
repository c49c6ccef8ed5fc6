/*
 * Unpacks a gzip-compressed tar archive from memory onto disk with libarchive, testing each entry
 * before it is written. unpack_package sets up the reader and the writer, unpack_entries walks the
 * archive within the budget, and once the writer is closed the finished tree is examined for where
 * its links land, for its single folder and for the program. On failure, whatever was already
 * written stays in `into` for the caller to remove.
 */
#include "support/unpack.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <memory>
#include <optional>

namespace lv_app_lib::support {
namespace {

namespace fs = std::filesystem;

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;

// A relative name whose parts never step up: "a/b", not "/a", "../a" or "a/../../b".
bool stays_inside(const fs::path& name) {
  if (name.empty() || name.is_absolute()) return false;
  // Any ".." is refused, even in "a/../b", which would end up inside.
  for (const auto& part : name) {
    if (part == "..") return false;
  }
  return true;
}

// A link's target read from the link's own folder must stay within the unpacked tree.
bool link_stays_inside(const fs::path& name, const fs::path& target) {
  if (target.empty() || target.is_absolute()) return false;
  // Depth below the unpacked root, tested at every step and not just at the end. For the link
  // "app/lib/x" with target "../../y" it goes 1, 2, 1, 0, 1 and passes; with "../../../app/y" it
  // reaches -1 and is refused, although the path would come back in.
  int depth = 0;
  for (const auto& part : name.parent_path() / target) {
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (part != "." && !part.empty()) {
      ++depth;
    }
  }
  return true;
}

std::string refused(std::string_view name, std::string_view why) {
  return fmt::format("the update package cannot be unpacked: {:?} {}", name, why);
}

// Copies the current entry's data block by block. Each block's offset is passed on, so gaps in a
// sparse file stay where they were. A result other than ARCHIVE_OK, even a mere warning, ends the
// copy.
std::expected<void, std::string> copy_data(archive* in, archive* out) {
  const void* block = nullptr;
  std::size_t size = 0;
  la_int64_t offset = 0;
  while (true) {
    const int read = archive_read_data_block(in, &block, &size, &offset);
    if (read == ARCHIVE_EOF) return {};
    if (read != ARCHIVE_OK) return std::unexpected(std::string(archive_error_string(in)));
    if (archive_write_data_block(out, block, size, offset) != ARCHIVE_OK) {
      return std::unexpected(std::string(archive_error_string(out)));
    }
  }
}

std::expected<void, std::string> unpack_entries(archive* in, archive* out, const fs::path& into,
                                                UnpackBudget budget) {
  std::uint64_t bytes_left = budget.bytes;
  for (std::size_t count = 0;; ++count) {
    archive_entry* entry = nullptr;
    const int next = archive_read_next_header(in, &entry);
    if (next == ARCHIVE_EOF) return {};
    if (next != ARCHIVE_OK) return std::unexpected(fmt::format("the update package is damaged: {}", archive_error_string(in)));
    // Tested after the end of the archive, so a package with exactly `budget.entries` entries
    // still passes and only one more is refused.
    if (count == budget.entries) {
      return std::unexpected(fmt::format("the update package holds more than {} entries", budget.entries));
    }
    const char* raw_name = archive_entry_pathname(entry);
    // A copy, since the entry's own path is overwritten below while the messages still need the
    // archive's name. A missing name becomes "", which stays_inside refuses.
    const std::string name = raw_name == nullptr ? "" : raw_name;
    if (!stays_inside(name)) return std::unexpected(refused(name, "leads outside its folder"));
    const auto type = archive_entry_filetype(entry);
    // Hard links have no file type of their own, so they must be asked for separately.
    if (archive_entry_hardlink(entry) != nullptr || (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)) {
      return std::unexpected(refused(name, "is neither a file, a folder nor a symbolic link"));
    }
    if (type == AE_IFLNK) {
      const char* target = archive_entry_symlink(entry);
      if (target == nullptr || !link_stays_inside(name, target)) return std::unexpected(refused(name, "links outside its folder"));
    }
    // A negative size counts as zero, since the cast to unsigned would make it huge.
    const auto size = static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
    // The declared size is charged before the entry is written. Comparing before subtracting keeps
    // the unsigned rest from wrapping: with a budget of 100, an entry of 60 leaves 40 and a
    // following one of 50 is refused.
    if (size > bytes_left) {
      return std::unexpected(fmt::format("the update package unpacks to more than {} bytes", budget.bytes));
    }
    bytes_left -= size;
    // The target folder goes in front only after the checks, which need the relative name.
    archive_entry_set_pathname(entry, (into / name).c_str());
    if (archive_write_header(out, entry) != ARCHIVE_OK) {
      return std::unexpected(refused(name, fmt::format("cannot be written: {}", archive_error_string(out))));
    }
    if (type == AE_IFREG) {
      if (auto copied = copy_data(in, out); !copied) return std::unexpected(refused(name, copied.error()));
    }
    if (archive_write_finish_entry(out) != ARCHIVE_OK) {
      return std::unexpected(refused(name, fmt::format("cannot be written: {}", archive_error_string(out))));
    }
  }
}

// The text of a link is checked entry by entry, but a link may lead through links made before it
// (p -> "..", then q -> "p/.."): only the unpacked tree tells where each one really lands.
std::expected<void, std::string> links_land_inside(const fs::path& into) {
  std::error_code error;
  // `into` may itself be reached through a link. Resolving it first gives the landing paths below
  // the same base to be compared with.
  const fs::path root = fs::canonical(into, error);
  if (error) return std::unexpected(fmt::format("the update package cannot be unpacked: {}", error.message()));
  // By default the iterator does not descend into linked folders, so the walk itself stays in the
  // tree.
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_symlink()) continue;
    const fs::path landing = fs::weakly_canonical(it->path(), error);
    const fs::path rest = landing.lexically_relative(root);
    // With the root /t/new, a landing at /t/x reads as "../x" and is refused, while a link to the
    // root itself reads as "." and passes.
    if (error || rest.empty() || *rest.begin() == "..") {
      return std::unexpected(refused(it->path().lexically_relative(root).string(), "links outside its folder"));
    }
  }
  if (error) return std::unexpected(fmt::format("the update package cannot be unpacked: {}", error.message()));
  return {};
}

// The one folder the archive put into `into`.
std::expected<fs::path, std::string> only_folder(const fs::path& into) {
  std::optional<fs::path> found;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(into, error)) {
    // is_directory follows links, so a link to a folder needs the second test. A second item of
    // whatever kind is refused through `found`.
    if (found || !item.is_directory() || item.is_symlink()) {
      return std::unexpected(std::string("the update package must hold exactly one folder"));
    }
    found = item.path();
  }
  if (!found) return std::unexpected(std::string("the update package must hold exactly one folder"));
  return *found;
}

}  // namespace

std::expected<fs::path, std::string> unpack_package(std::span<const unsigned char> bytes, const fs::path& into,
                                                    const BundleLayout& layout, UnpackBudget budget) {
  Reader in(archive_read_new(), &archive_read_free);
  Writer out(archive_write_disk_new(), &archive_write_free);
  if (!in || !out) return std::unexpected(std::string("the unpacker could not be set up"));
  archive_read_support_filter_gzip(in.get());
  archive_read_support_format_tar(in.get());
  // Names are checked above before the folder is put in front of them; these keep the writer from
  // following a link an earlier entry made, or a ".." that slipped through.
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                ARCHIVE_EXTRACT_NO_OVERWRITE | ARCHIVE_EXTRACT_TIME);
  if (archive_read_open_memory(in.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    return std::unexpected(fmt::format("the update package is damaged: {}", archive_error_string(in.get())));
  }
  if (auto unpacked = unpack_entries(in.get(), out.get(), into, budget); !unpacked) return std::unexpected(unpacked.error());
  // The disk writer leaves some work, such as folder times, until it is closed, so this must
  // succeed before the tree is examined.
  if (archive_write_close(out.get()) != ARCHIVE_OK) {
    return std::unexpected(fmt::format("the update package cannot be unpacked: {}", archive_error_string(out.get())));
  }
  if (auto contained = links_land_inside(into); !contained) return std::unexpected(contained.error());
  auto bundle = only_folder(into);
  if (!bundle) return std::unexpected(bundle.error());
  if (bundle->filename() != layout.folder) {
    return std::unexpected(fmt::format("the update package holds the folder {:?}, not {:?}",
                                       bundle->filename().string(), layout.folder));
  }
  struct stat info{};
  // lstat does not follow links, so a symbolic link in the program's place is refused even when it
  // leads to a regular file.
  if (::lstat((*bundle / layout.program).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::unexpected(fmt::format("the update package does not hold the program {}", layout.program));
  }
  return bundle;
}

}  // namespace lv_app_lib::support
