#include "spill_dir.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "encode/png_bands.hpp"
#include "lv_base/private_temp.hpp"
#include "lv_engine/store.hpp"

namespace lv_engine {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view dir_prefix = "lv-";

std::mutex dir_lock;
std::atomic<std::uint64_t> derived_seq{0};

fs::path dir_in(const fs::path& base, std::uint64_t pid) {
  return base / fmt::format("{}{}", dir_prefix, pid);
}

// The process id in a folder name "lv-<pid>": digits with an optional leading '+', within 32 bits.
std::optional<std::uint32_t> owner_pid(std::string_view name) {
  if (!name.starts_with(dir_prefix)) return std::nullopt;
  name.remove_prefix(dir_prefix.size());
  if (name.starts_with('+')) name.remove_prefix(1);
  if (name.empty() || name.front() < '0' || name.front() > '9') return std::nullopt;
  std::uint32_t pid = 0;
  auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
  return pid;
}

// Signal 0 only asks whether the process exists. A process we may not signal (EPERM) still runs.
// Numbers that are no single process (0 means our own group, anything past INT_MAX turns negative and
// would address groups, or every process) have no owner.
bool process_runs(std::uint32_t pid) {
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// zlib's fastest level: an edit's result waits for its spill file before it is shown, and a grainy
// 24-megapixel photo deflates about five times faster so than at the export's level, for a file an
// eighth larger.
constexpr int spill_compression = 1;

// Plain 8-bit RGBA PNG, so that the path handed to the front end is a picture any program can open;
// speed over size, since one is written on every edit and capture (while the user waits for it) and read
// back only after eviction.
std::expected<void, EngineError> write_spill_png(std::FILE* out, const Raster& picture) {
  auto png = encode::write_png_in_bands(picture.width, picture.height, picture.rgba, spill_compression);
  if (!png) return std::unexpected(EngineError::encode(std::move(png.error())));
  if (std::fwrite(png->data(), 1, png->size(), out) != png->size() || std::fflush(out) != 0) {
    return std::unexpected(EngineError::io(lv_base::IoError::from_errno(errno)));
  }
  return {};
}

}  // namespace

std::expected<fs::path, lv_base::IoError> derived_dir() {
  auto base = lv_base::private_temp_base();
  if (!base) return std::unexpected(base.error());
  return dir_in(*base, static_cast<std::uint64_t>(::getpid()));
}

namespace {

fs::path spill_name(const fs::path& dir, std::uint64_t number) {
  return dir / fmt::format("derived-{}.png", number);
}

// The folder, made privately when it is missing. Called under dir_lock.
std::expected<fs::path, EngineError> made_dir() {
  auto dir = derived_dir();
  if (!dir) return std::unexpected(EngineError::io(dir.error()));
  auto made = lv_base::ensure_private_dir(*dir);
  if (!made) return std::unexpected(EngineError::io(made.error()));
  return *dir;
}

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Called under dir_lock, so that the folder cannot go at exit while the file is made.
std::expected<File, EngineError> create_new(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(EngineError::io(lv_base::IoError::from_errno(errno, path.string())));
  File file(::fdopen(fd, "wb"), &std::fclose);
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    ::unlink(path.c_str());
    return std::unexpected(EngineError::io(lv_base::IoError::from_errno(error, path.string())));
  }
  static_cast<void>(std::setvbuf(file.get(), nullptr, _IOFBF, 8192));
  return file;
}

// Writes and closes the file made by create_new at `path`; after a failure nothing is left there.
std::expected<void, EngineError> write_png_into(File file, const fs::path& path, const Raster& picture) {
  auto written = write_spill_png(file.get(), picture);
  if (std::fclose(file.release()) != 0 && written) {
    written = std::unexpected(EngineError::io(lv_base::IoError::from_errno(errno, path.string())));
  }
  if (!written) ::unlink(path.c_str());
  return written;
}

}  // namespace

std::expected<fs::path, EngineError> write_spill_file(const Raster& picture) {
  const std::uint64_t number = derived_seq.fetch_add(1);
  std::lock_guard lock(dir_lock);
  auto dir = made_dir();
  if (!dir) return std::unexpected(dir.error());
  fs::path path = spill_name(*dir, number);
  auto file = create_new(path);
  if (!file) return std::unexpected(file.error());
  auto written = write_png_into(std::move(*file), path, picture);
  if (!written) return std::unexpected(written.error());
  return path;
}

std::expected<fs::path, EngineError> next_spill_path() {
  const std::uint64_t number = derived_seq.fetch_add(1);
  std::lock_guard lock(dir_lock);
  auto dir = made_dir();
  if (!dir) return std::unexpected(dir.error());
  return spill_name(*dir, number);
}

// Only made under dir_lock, and written outside it: a draft takes long, and others need the folder
// meanwhile. The folder cannot go while it is written, as it is not empty.
std::expected<fs::path, EngineError> write_spill_draft(const Raster& picture, const fs::path& spill_path) {
  fs::path draft = spill_path;
  draft += ".part";
  std::expected<File, EngineError> file = std::unexpected(EngineError::encode("no draft"));
  {
    std::lock_guard lock(dir_lock);
    auto dir = made_dir();
    if (!dir) return std::unexpected(dir.error());
    file = create_new(draft);
  }
  if (!file) return std::unexpected(file.error());
  auto written = write_png_into(std::move(*file), draft, picture);
  if (!written) return std::unexpected(written.error());
  return draft;
}

std::expected<void, EngineError> publish_spill_draft(const fs::path& draft, const fs::path& spill_path) {
  if (::renameat2(AT_FDCWD, draft.c_str(), AT_FDCWD, spill_path.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int error = errno;
  ::unlink(draft.c_str());
  return std::unexpected(EngineError::io(lv_base::IoError::from_errno(error, spill_path.string())));
}

void remove_spill_dir_if_empty() {
  std::lock_guard lock(dir_lock);
  if (auto dir = derived_dir()) ::rmdir(dir->c_str());
}

void purge_stale_temp_dirs() {
  auto base = lv_base::private_temp_base();
  if (!base) return;
  std::error_code ec;
  const auto self = static_cast<std::uint32_t>(::getpid());
  for (fs::directory_iterator entry(*base, ec), end; !ec && entry != end; entry.increment(ec)) {
    const fs::path& path = entry->path();
    const std::optional<std::uint32_t> pid = owner_pid(path.filename().native());
    if (!pid || *pid == self) continue;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    if (info.st_uid != ::geteuid() || process_runs(*pid)) continue;
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
}

}  // namespace lv_engine
