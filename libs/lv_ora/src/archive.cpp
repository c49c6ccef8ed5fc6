/*
 * Opens a ZIP file through libzip, finds entries by name and hands out their bytes in order. A
 * lookup yields an entry's index and declared size; opening that entry starts a count of delivered
 * bytes that is held against the declared size as reading goes on. Streaming loops over such reads
 * with one fixed buffer, so its memory use does not grow with the entry.
 */
#include "archive.hpp"

#include <fmt/format.h>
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
  // Unix keeps the file mode in the upper 16 bits: 0120777 masked with S_IFMT gives 0120000, a
  // symbolic link. Other systems use these bits differently, hence the test of `system`.
  return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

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
  // On failure zip_fdopen leaves the descriptor with its caller, so it is closed here; with no
  // archive to ask, the error text has to be built from `code`.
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
  // The raw flag compares the name's bytes as stored, without character set conversion.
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
  // When libzip reports no size, 0 is taken, and the first byte read then fails the entry as
  // holding more than declared.
  const std::uint64_t declared = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
  return Entry{static_cast<std::uint64_t>(index), name, declared, stored_as_link(archive_.get(), index)};
}

void Archive::Reading::Close::operator()(zip_file_t* file) const { zip_fclose(file); }

std::expected<std::size_t, OraError> Archive::Reading::read(std::span<std::uint8_t> into) {
  std::size_t filled = 0;
  // zip_fread may give less than asked, so it is repeated until `into` is full; a short count
  // therefore means the entry has ended.
  while (filled < into.size()) {
    const zip_int64_t got = zip_fread(file_.get(), into.data() + filled, into.size() - filled);
    if (got < 0) {
      return std::unexpected(OraError::io(
          lv_base::IoError{std::make_error_code(std::errc::io_error), zip_file_strerror(file_.get())}));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
    delivered_ += static_cast<std::uint64_t>(got);
    // Checked before anything is returned, so `stream` never passes on a piece that crosses the
    // declared size.
    if (delivered_ > declared_) {
      return std::unexpected(OraError::zip(
          fmt::format("entry `{}` holds more than the {} bytes its header declares", name_, declared_)));
    }
  }
  return filled;
}

std::expected<Archive::Reading, OraError> Archive::open_entry(const Entry& entry) const {
  zip_file_t* file = zip_fopen_index(archive_.get(), entry.index, 0);
  if (file == nullptr) return std::unexpected(zip_failure(zip_get_error(archive_.get())));
  return Reading(file, entry);
}

std::expected<std::uint64_t, OraError> Archive::stream(const Entry& entry, std::uint64_t most,
                                                       const ByteSink& sink) const {
  auto reading = open_entry(entry);
  if (!reading) return std::unexpected(reading.error());
  std::array<std::uint8_t, kChunk> chunk;
  std::uint64_t sent = 0;
  while (sent < most) {
    // With `most` 100000 the reads ask for 65536 and then 34464 bytes, and the loop ends without
    // looking for more.
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), most - sent));
    const auto got = reading->read(std::span(chunk).first(wanted));
    if (!got) return std::unexpected(got.error());
    if (*got == 0) break;
    if (auto taken = sink(std::span(chunk).first(*got)); !taken) return std::unexpected(taken.error());
    sent += *got;
  }
  return sent;
}

}  // namespace lv_ora::detail
