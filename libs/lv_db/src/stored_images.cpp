/*
 * Stores pictures as PNG files in a session's folder and reads them back as RGBA pixels. Writing
 * checks the pixel buffer, encodes it and hands the bytes to replace_file; reading goes through
 * read_image_file, which checks the name before opening anything. The size limits are applied on
 * the decoding path, between opening the PNG and reading its pixels.
 */
#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>

#include "lv_base/regular_file.hpp"
#include "lv_db/recovery_store.hpp"
#include "lv_engine/encode.hpp"
#include "lv_engine/png_read.hpp"
#include "store_files.hpp"

namespace lv_db::recovery {

namespace {

// Beyond these a stored picture is refused before its pixels are decoded.
constexpr std::uint32_t largest_side = 65'536;
// Room for 536,870,912 pixels of 4 bytes: 65,536 x 8,192 fits exactly, and one more row is
// refused.
constexpr std::uint64_t largest_pixel_bytes = std::uint64_t{1} << 31;

// stat follows links, so a link to a regular file counts as stored, while a missing name, a
// dangling link or a folder does not.
bool is_stored_file(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

DbError undecodable(std::string_view file_name, std::string_view what) {
  return DbError::invalid(fmt::format("{}: {}", file_name, what));
}


}  // namespace

// Writing the same picture id again is cheap: once its file exists, the name is returned without
// looking at the size or pixels passed in.
StoreResult<std::string> RecoveryStore::write_image(std::string_view id, std::uint64_t picture_id,
                                                    std::uint32_t width, std::uint32_t height,
                                                    const std::vector<std::uint8_t>& rgba) const {
  auto dir = ensure_session_dir(id);
  if (!dir) return std::unexpected(dir.error());
  std::string name = image_file_name(picture_id);
  // The pixels of one picture id never change, so a stored file is already right.
  if (is_stored_file(*dir / name)) return name;
  // The product is taken in 64 bits, as 65,536 x 65,536 would wrap to 0 in 32. Zero sides need
  // their own test because an empty buffer would match them.
  if (width == 0 || height == 0 || rgba.size() != std::uint64_t{width} * height * 4) {
    return std::unexpected(DbError::invalid("image has inconsistent dimensions"));
  }
  lv_engine::Raster picture{width, height, rgba};
  auto png = lv_engine::encode::encode(picture, {lv_engine::encode::ExportKind::Png});
  if (!png) return std::unexpected(DbError::invalid(fmt::format("png encode: {}", png.error().text())));
  // The final name appears only once the whole PNG is written, which is what lets is_stored_file
  // stand for a finished picture on later calls.
  if (auto written = replace_file(*dir, name, *png); !written) return std::unexpected(written.error());
  return name;
}

// An id that session_dir refuses gives false, the same answer as a picture that was not stored.
bool RecoveryStore::has_image(std::string_view id, std::uint64_t picture_id) const {
  auto dir = session_dir(id);
  return dir && is_stored_file(*dir / image_file_name(picture_id));
}

StoreResult<std::vector<std::uint8_t>> RecoveryStore::read_image_file(std::string_view id,
                                                                      std::string_view file_name) const {
  // The name is tested before it is joined to the folder, so one that does not have the form of an
  // image file is not looked up at all.
  if (!is_image_file_name(file_name)) return std::unexpected(invalid_image_file(file_name));
  auto dir = session_dir(id);
  if (!dir) return std::unexpected(dir.error());
  auto file = lv_base::RegularFile::open(*dir / file_name);
  if (!file) return std::unexpected(DbError::io(std::move(file.error())));
  std::vector<std::uint8_t> bytes(file->size());
  auto read = file->read_at(0, bytes);
  if (!read) return std::unexpected(DbError::io(std::move(read.error())));
  // The buffer was sized from the open file; if the read returns fewer bytes, the unused zeros at
  // the end are cut off.
  bytes.resize(*read);
  return bytes;
}

namespace {

StoreResult<void> check_limits(std::string_view file_name, std::uint32_t width, std::uint32_t height) {
  if (width > largest_side || height > largest_side) {
    return std::unexpected(undecodable(file_name, fmt::format("image of {}x{} exceeds the size limit", width, height)));
  }
  // Both sides can pass the first test and still fail here: 65,536 x 65,536 x 4 is 2^34 bytes.
  if (std::uint64_t{width} * height * 4 > largest_pixel_bytes) {
    return std::unexpected(undecodable(file_name, "image needs more memory than the limit allows"));
  }
  return {};
}

}  // namespace

// Works without decoding pixels and without check_limits, so a picture too large for read_image
// can still report its size.
StoreResult<std::pair<std::uint32_t, std::uint32_t>> RecoveryStore::image_size(
    std::string_view id, std::string_view file_name) const {
  auto bytes = read_image_file(id, file_name);
  if (!bytes) return std::unexpected(bytes.error());
  auto reader = lv_engine::PngReader::open(*bytes);
  if (!reader) return std::unexpected(undecodable(file_name, reader.error().text()));
  return std::pair{reader->width(), reader->height()};
}

StoreResult<StoredImage> RecoveryStore::read_image(std::string_view id, std::string_view file_name) const {
  auto bytes = read_image_file(id, file_name);
  if (!bytes) return std::unexpected(bytes.error());
  auto reader = lv_engine::PngReader::open(*bytes);
  if (!reader) return std::unexpected(undecodable(file_name, reader.error().text()));
  // The size comes from the opened reader, so an oversized picture is refused before read_pixels
  // has to find memory for it.
  if (auto fits = check_limits(file_name, reader->width(), reader->height()); !fits) {
    return std::unexpected(fits.error());
  }
  auto pixels = reader->read_pixels();
  if (!pixels) return std::unexpected(undecodable(file_name, pixels.error().text()));
  return StoredImage{pixels->width, pixels->height, std::move(pixels->rgba)};
}

}  // namespace lv_db::recovery
