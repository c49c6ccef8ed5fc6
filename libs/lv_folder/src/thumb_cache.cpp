/*
 * Keeps thumbnails as files in one folder, named by a hash of the source's path, size, time and
 * the requested side, so a changed source no longer matches its old file. put writes under a
 * temporary name and renames the result into place; get sets the modification time of what it
 * reads to now. That time is therefore the record of last use, and prune deletes from the oldest
 * on until the rest fits max_bytes_. put does not enforce the limit itself, so prune has to be
 * called for that.
 */
#include "lv_folder/thumb_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <limits>
#include <string>
#include <tuple>

#include <fmt/format.h>

#include "lv_base/blake3.hpp"
#include "lv_base/regular_file.hpp"
#include "lv_base/utf8.hpp"

namespace lv_folder {
namespace {

constexpr std::string_view kJpeg = "image/jpeg";
constexpr std::string_view kPng = "image/png";
constexpr std::string_view kTempPrefix = ".tmp-";
// Bumped whenever what a thumbnail looks like for the same key changes, so old files are never served.
constexpr int kKeyScheme = 1;
// No write takes this long; a temporary file this old was left by a writer that died.
constexpr std::chrono::seconds kAbandonedAfter{3600};

// Numbers temporary files, so that names stay unique across this process's threads.
std::atomic<std::size_t> TEMP_COUNTER{0};

// A file that is missing or cannot be read gives nullopt, which get treats as a miss. If setting
// the time fails, the bytes are still returned and the file merely looks older to prune.
std::optional<std::vector<std::uint8_t>> read_and_touch(const std::filesystem::path& path) {
  auto file = lv_base::RegularFile::open(path);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes(file->size());
  auto read = file->read_at(0, bytes);
  if (!read) return std::nullopt;
  bytes.resize(*read);
  // Only the modification time records use; setting it to now needs no write access for the owner.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  (void)::futimens(file->descriptor(), times);
  return bytes;
}

// write may take only part of the bytes: if 600 of 1000 go out, the next round offers the other
// 400. A call interrupted by a signal is repeated.
std::expected<void, lv_base::IoError> write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(lv_base::IoError::from_errno(errno));
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  // A thumbnail that a crash left half on disk under its final name would be served until pruned.
  if (::fdatasync(fd) != 0) return std::unexpected(lv_base::IoError::from_errno(errno));
  return {};
}

std::expected<void, lv_base::IoError> write_file(const std::filesystem::path& path,
                                                 std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(lv_base::IoError::from_errno(errno));
  auto written = write_all(fd, bytes);
  // close can report a write error that came late, so it turns a success into a failure, but it
  // never replaces an earlier error.
  if (::close(fd) != 0 && written) return std::unexpected(lv_base::IoError::from_errno(errno));
  return written;
}

struct CachedFile {
  struct timespec modified;
  std::uint64_t size;
  std::filesystem::path path;
};

// The path settles equal times, so the order does not depend on how the directory lists its files.
bool older(const CachedFile& a, const CachedFile& b) {
  const auto time_a = std::tuple(a.modified.tv_sec, a.modified.tv_nsec);
  const auto time_b = std::tuple(b.modified.tv_sec, b.modified.tv_nsec);
  if (time_a != time_b) return time_a < time_b;
  return a.path < b.path;
}

// Stops at the largest value; a sum that wrapped round would look small and make prune think the
// folder fits.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// A modification time in the future gives a negative age, so such a file is kept.
bool abandoned(const struct stat& status) {
  const auto modified = std::chrono::system_clock::from_time_t(status.st_mtim.tv_sec);
  return std::chrono::system_clock::now() - modified > kAbandonedAfter;
}

}  // namespace

ThumbCache::ThumbCache(std::filesystem::path dir, std::uint64_t max_bytes)
    : dir_(std::move(dir)), max_bytes_(max_bytes) {}

// The separators keep neighbouring numbers apart: size 12 with time 3 and size 1 with time 23
// would otherwise both read "123".
std::string ThumbCache::key(const FolderEntry& entry, std::uint32_t max_side) {
  return lv_base::blake3_hex(
      fmt::format("{}|{}|{}|{}|{}", entry.path, entry.size, entry.modified_ms, max_side, kKeyScheme));
}

std::optional<Thumbnail> ThumbCache::get(const FolderEntry& entry, std::uint32_t max_side) const {
  const std::string name = key(entry, max_side);
  // The type is recorded only in the file's ending. The JPEG is tried first and so wins where both
  // exist.
  if (auto jpeg = read_and_touch(dir_ / (name + ".jpg"))) return Thumbnail{std::move(*jpeg), kJpeg};
  if (auto png = read_and_touch(dir_ / (name + ".png"))) return Thumbnail{std::move(*png), kPng};
  return std::nullopt;
}

std::expected<void, lv_base::IoError> ThumbCache::put(const FolderEntry& entry, std::uint32_t max_side,
                                                      std::span<const std::uint8_t> bytes,
                                                      std::string_view mime) const {
  const char* ending = mime == kJpeg ? "jpg" : mime == kPng ? "png" : nullptr;
  if (ending == nullptr)
    return std::unexpected(lv_base::IoError{std::make_error_code(std::errc::invalid_argument),
                                            "unsupported thumbnail mime"});
  const std::string name = key(entry, max_side);
  const std::filesystem::path final_path = dir_ / fmt::format("{}.{}", name, ending);
  // The temporary file lies in the same folder because rename cannot cross file systems. The
  // process id and the counter keep two writers of the same key from sharing one.
  const std::filesystem::path temp_path =
      dir_ / fmt::format("{}{}-{}-{}", kTempPrefix, name, ::getpid(), TEMP_COUNTER.fetch_add(1));
  auto written = write_file(temp_path, bytes);
  // rename replaces an existing file in one step, so a reader finds the old thumbnail or the new
  // one, never a part.
  if (written && ::rename(temp_path.c_str(), final_path.c_str()) != 0)
    written = std::unexpected(lv_base::IoError::from_errno(errno));
  if (!written) ::unlink(temp_path.c_str());
  return written;
}

std::expected<std::uint64_t, lv_base::IoError> ThumbCache::prune() const {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir_, ec);
  if (ec) return std::unexpected(lv_base::IoError::from(ec));
  std::vector<CachedFile> files;
  std::uint64_t total = 0;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected(lv_base::IoError::from(ec));
    struct stat status {};
    // lstat does not follow links, so a link is neither counted nor deleted. A file that vanished
    // since it was listed is passed over.
    if (::lstat(it->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    if (lv_base::utf8::lossy(it->path().filename().string()).starts_with(kTempPrefix)) {
      // A write in progress is never older than a few seconds; only what a crash left is removed.
      if (abandoned(status)) ::unlink(it->path().c_str());
      continue;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    total = saturating_add(total, size);
    files.push_back({status.st_mtim, size, it->path()});
  }
  std::stable_sort(files.begin(), files.end(), older);
  std::uint64_t freed = 0;
  for (const CachedFile& file : files) {
    // With a limit of 100 and files of 60, 30 and 40 from the oldest on, the total is 130;
    // deleting the first leaves 70 and ends the loop with 60 freed.
    if (total <= max_bytes_) break;
    // A file that cannot be deleted stays in the total, so newer ones go in its place.
    if (::unlink(file.path.c_str()) != 0) continue;
    // The total may have stopped at its largest value and be less than the true sum; the minimum
    // keeps the subtraction from wrapping.
    total -= std::min(total, file.size);
    freed = saturating_add(freed, file.size);
  }
  return freed;
}

}  // namespace lv_folder
