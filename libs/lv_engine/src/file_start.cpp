#include "file_start.hpp"

#include <algorithm>

namespace lv_engine {
namespace {

// Appends up to `count` bytes from `offset`; fewer where the file ends.
std::optional<EngineError> append(const lv_base::RegularFile& file, std::uint64_t offset, std::size_t count,
                                  std::vector<std::uint8_t>& bytes) {
  const std::size_t start = bytes.size();
  bytes.resize(start + count);
  auto read = file.read_at(offset, std::span(bytes).subspan(start));
  if (!read) {
    bytes.resize(start);
    return EngineError::io(std::move(read.error()));
  }
  bytes.resize(start + *read);
  return std::nullopt;
}

std::optional<Size> header_size(codecs::PictureKind kind, std::span<const std::uint8_t> bytes,
                                std::uint64_t max_pixels) {
  auto decoder = codecs::open_decoder(kind, bytes, max_pixels);
  if (!decoder) return std::nullopt;
  return Size{(*decoder)->header().width, (*decoder)->header().height};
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
  std::vector<std::uint8_t> bytes;
  const std::size_t prefix = std::size_t(std::min<std::uint64_t>(file.size(), kHeaderPrefixBytes));
  if (auto error = append(file, 0, prefix, bytes)) return std::unexpected(std::move(*error));
  auto kind = detect_kind(bytes, &name);
  if (!kind) return std::unexpected(std::move(kind.error()));
  const std::optional<Size> size = header_size(*kind, bytes, max_pixels);
  return FileStart{*kind, std::move(bytes), size};
}

std::optional<EngineError> read_rest(const lv_base::RegularFile& file, std::vector<std::uint8_t>& bytes) {
  // The length the file was opened with; one that grows meanwhile is not chased.
  if (file.size() <= bytes.size()) return std::nullopt;
  const std::uint64_t rest = file.size() - bytes.size();
  if (rest > SIZE_MAX - bytes.size()) return EngineError::io(lv_base::IoError::from_errno(EFBIG));
  return append(file, bytes.size(), std::size_t(rest), bytes);
}

}  // namespace lv_engine
