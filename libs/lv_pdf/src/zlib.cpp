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
  std::string out(libdeflate_zlib_compress_bound(compressor.get(), bytes.size()), '\0');
  const std::size_t written =
      libdeflate_zlib_compress(compressor.get(), bytes.data(), bytes.size(), out.data(), out.size());
  // The bound always suffices; a zero here means the library itself failed.
  if (written == 0) return std::unexpected(PdfError::io(lv_base::IoError::from_errno(EIO)));
  out.resize(written);
  return out;
}

}  // namespace lv_pdf
