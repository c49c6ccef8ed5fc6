#include "file_start.hpp"

#include <algorithm>
#include <utility>

namespace lv_engine {
namespace {

struct HeaderLook {
  std::expected<Size, EngineError> size;
  std::uint8_t exif_orientation;
  bool looked_past_what_was_read;
};

// The codec sees the file's true length, the part not read yet as zeros. Where it looked there, the
// header goes on beyond what was read and nothing it said counts; where it did not, it saw the file.
HeaderLook look_at_header(codecs::PictureKind kind, const FileBytes& bytes, std::uint64_t max_pixels) {
  auto decoder = codecs::open_decoder(kind, bytes.whole(), max_pixels);
  const bool looked_past = bytes.unread_part_was_read();
  if (!decoder) return {std::unexpected(std::move(decoder.error())), 1, looked_past};
  const codecs::CodecHeader& header = (*decoder)->header();
  return {Size{header.width, header.height}, header.exif_orientation, looked_past};
}

}  // namespace

std::expected<codecs::PictureKind, EngineError> detect_kind(std::span<const std::uint8_t> leading,
                                                            const std::filesystem::path* name) {
  if (auto kind = codecs::kind_from_signature(leading)) return *kind;
  if (name != nullptr)
    if (auto kind = codecs::kind_from_extension(*name)) return *kind;
  return std::unexpected(EngineError::unsupported("unrecognized image format"));
}

std::expected<FileStart, EngineError> read_file_start(const lv_base::RegularFile& file,
                                                      const std::filesystem::path& name,
                                                      std::uint64_t max_pixels) {
  auto bytes = FileBytes::reserve(file.size());
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (auto error = bytes->read_up_to(file, kHeaderPrefixBytes)) return std::unexpected(std::move(*error));
  auto kind = detect_kind(bytes->read(), &name);
  if (!kind) return std::unexpected(std::move(kind.error()));
  // Past the prefix, a JPEG's segments are stepped over by their lengths through the decoder's small
  // buffer: parsed against the unread part, its zeros would send the parser scanning every page of it
  // for the next marker.
  if (*kind == codecs::PictureKind::jpeg) {
    auto decoder = codecs::open_jpeg_file(file);
    if (!decoder) return std::unexpected(std::move(decoder.error()));
    const codecs::CodecHeader& header = (*decoder)->header();
    return FileStart{*kind, std::move(*bytes), Size{header.width, header.height}, header.exif_orientation};
  }
  HeaderLook header = look_at_header(*kind, *bytes, max_pixels);
  if (header.looked_past_what_was_read) return FileStart{*kind, std::move(*bytes), std::nullopt};
  if (!header.size) return std::unexpected(std::move(header.size.error()));
  return FileStart{*kind, std::move(*bytes), *header.size, header.exif_orientation};
}

std::optional<EngineError> read_rest(const lv_base::RegularFile& file, FileStart& start) {
  return start.bytes.read_up_to(file, file.size());
}

}  // namespace lv_engine
