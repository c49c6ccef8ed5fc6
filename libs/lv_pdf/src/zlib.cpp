#include "zlib.hpp"

#include <libdeflate.h>

#include <cerrno>
#include <memory>

namespace lv_pdf {

std::expected<std::string, PdfError> zlib(std::span<const std::uint8_t> bytes) {
  constexpr int kLevel = 6;
  const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
      libdeflate_alloc_compressor(kLevel), libdeflate_free_compressor);
  if (!compressor) return std::unexpected(PdfError::io(lv_base::IoError::from_errno(ENOMEM)));
  std::string out;
  // Written straight into the string: a page-sized buffer is not cleared first only to be overwritten.
  out.resize_and_overwrite(
      libdeflate_zlib_compress_bound(compressor.get(), bytes.size()), [&](char* data, std::size_t size) {
        return libdeflate_zlib_compress(compressor.get(), bytes.data(), bytes.size(), data, size);
      });
  // The bound always suffices; nothing written means the library itself failed.
  if (out.empty()) return std::unexpected(PdfError::io(lv_base::IoError::from_errno(EIO)));
  return out;
}

}  // namespace lv_pdf
