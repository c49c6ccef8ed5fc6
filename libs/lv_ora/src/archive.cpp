#include "archive.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "lv_base/regular_file.hpp"

namespace lv_ora::detail {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

bool stored_as_link(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

struct CloseEntry {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

OraError zip_failure(zip_error_t* error) { return OraError::zip(zip_error_strerror(error)); }

void Archive::Close::operator()(zip* archive) const { zip_discard(archive); }

std::expected<Archive, OraError> Archive::open(const std::filesystem::path& path) {
  auto file = lv_base::RegularFile::open(path);
  if (!file) return std::unexpected(OraError::io(file.error()));
  // libzip keeps the descriptor it is given and closes it with the archive.
  const int descriptor = ::dup(file->descriptor());
  if (descriptor < 0) return std::unexpected(OraError::io(lv_base::IoError::from_errno(errno)));
  int code = 0;
  zip_t* archive = zip_fdopen(descriptor, ZIP_CHECKCONS, &code);
  if (archive == nullptr) {
    ::close(descriptor);
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    OraError failure = zip_failure(&error);
    zip_error_fini(&error);
    return std::unexpected(std::move(failure));
  }
  return Archive(archive);
}

std::expected<std::optional<Archive::Entry>, OraError> Archive::find(const std::string& name) const {
  const zip_int64_t index = zip_name_locate(archive_.get(), name.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) {
    zip_error_t* error = zip_get_error(archive_.get());
    if (zip_error_code_zip(error) == ZIP_ER_NOENT) return std::nullopt;
    return std::unexpected(zip_failure(error));
  }
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_.get(), index, 0, &stat) != 0) {
    return std::unexpected(zip_failure(zip_get_error(archive_.get())));
  }
  const std::uint64_t declared = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
  return Entry{static_cast<std::uint64_t>(index), name, declared, stored_as_link(archive_.get(), index)};
}

std::expected<std::uint64_t, OraError> Archive::stream(const Entry& entry, std::uint64_t most,
                                                       const ByteSink& sink) const {
  std::unique_ptr<zip_file_t, CloseEntry> file(zip_fopen_index(archive_.get(), entry.index, 0));
  if (!file) return std::unexpected(zip_failure(zip_get_error(archive_.get())));
  std::array<std::uint8_t, kChunk> chunk;
  std::uint64_t sent = 0;
  while (sent < most) {
    const auto wanted = static_cast<zip_uint64_t>(std::min<std::uint64_t>(chunk.size(), most - sent));
    const zip_int64_t got = zip_fread(file.get(), chunk.data(), wanted);
    if (got < 0) {
      return std::unexpected(OraError::io(
          lv_base::IoError{std::make_error_code(std::errc::io_error), zip_file_strerror(file.get())}));
    }
    if (got == 0) break;
    if (auto taken = sink(std::span(chunk.data(), static_cast<std::size_t>(got))); !taken) {
      return std::unexpected(taken.error());
    }
    sent += static_cast<std::uint64_t>(got);
  }
  return sent;
}

}  // namespace lv_ora::detail
