#include "zlib.hpp"

#include <libdeflate.h>

#include <cerrno>
#include <memory>

namespace lv_pdf {
namespace {

// One per thread, kept: a compressor is large enough that making a fresh one for every stream costs
// more in page faults than compressing an overlay's planes. None when memory ran out; tried again next
// time.
libdeflate_compressor* compressor() {
  constexpr int kLevel = 6;
  thread_local std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> kept(
      nullptr, libdeflate_free_compressor);
  if (!kept) kept.reset(libdeflate_alloc_compressor(kLevel));
  return kept.get();
}

}  // namespace

std::expected<std::string, PdfError> zlib(std::span<const std::uint8_t> bytes) {
  libdeflate_compressor* const compressor = lv_pdf::compressor();
  if (compressor == nullptr) return std::unexpected(PdfError::io(lv_base::IoError::from_errno(ENOMEM)));
  std::string out;
  // Written straight into the string: a page-sized buffer is not cleared first only to be overwritten.
  out.resize_and_overwrite(
      libdeflate_zlib_compress_bound(compressor, bytes.size()), [&](char* data, std::size_t size) {
        return libdeflate_zlib_compress(compressor, bytes.data(), bytes.size(), data, size);
      });
  // The bound always suffices; nothing written means the library itself failed.
  if (out.empty()) return std::unexpected(PdfError::io(lv_base::IoError::from_errno(EIO)));
  return out;
}

}  // namespace lv_pdf
