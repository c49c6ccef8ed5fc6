// SVG pictures: recognised, read and inflated here under the size caps; parsed and drawn by the
// render helper (svg/render_helper.hpp), never in this process.

#include "lv_engine/svg.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "file_extension.hpp"
#include "svg/embedded_images.hpp"
#include "svg/render_helper.hpp"

namespace lv_engine::svg {
namespace {

// How far into the text looks_like_svg searches for "<svg"; a root tag that starts beyond it, say
// behind a long leading comment, is not recognised.
constexpr std::size_t kSniffBytes = 2048;

bool is_gzip(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b;
}

EngineError too_big() { return EngineError::decode("svg: file is larger than 64 MiB"); }

// Grows the output by up to 1 MiB a round until the gzip member ends, zlib reports an error or the
// text passes kMaxBytes. Bytes after the first member are not looked at.
std::expected<std::vector<std::uint8_t>, EngineError> inflate_gzip(std::span<const std::uint8_t> bytes) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
  // wrapper.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
    return std::unexpected(EngineError::decode("svg: invalid gzip data: out of memory"));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  // The cast loses nothing because render refuses input over kMaxBytes before calling this.
  stream.avail_in = uInt(bytes.size());
  std::vector<std::uint8_t> out;
  int status = Z_OK;
  // One byte past the cap tells an oversized text from one of exactly 64 MiB.
  while (status == Z_OK && out.size() <= kMaxBytes) {
    // The last step shrinks to fit: after 64 full steps one byte is left to ask for, so the output
    // never exceeds kMaxBytes + 1.
    const std::size_t step = std::min<std::size_t>(1 << 20, kMaxBytes + 1 - out.size());
    const std::size_t at = out.size();
    out.resize(at + step);
    // Set again each round, since the resize may have moved the buffer.
    stream.next_out = out.data() + at;
    stream.avail_out = uInt(step);
    status = inflate(&stream, Z_NO_FLUSH);
    out.resize(at + step - stream.avail_out);
    // Truncated data ends the loop here: with no input left, inflate makes no progress and
    // Z_BUF_ERROR stands, reported below as an unexpected end of file.
    if (status == Z_BUF_ERROR && stream.avail_in != 0) status = Z_OK;  // only the output was full
  }
  std::string message = stream.msg != nullptr ? stream.msg : "";
  inflateEnd(&stream);
  // Checked before the status, which may still be Z_OK when the cap stops the loop and would then
  // pass for corrupt data.
  if (out.size() > kMaxBytes)
    return std::unexpected(EngineError::decode("svg: decompressed size exceeds 64 MiB"));
  if (status != Z_STREAM_END) {
    if (message.empty()) message = status == Z_BUF_ERROR ? "unexpected end of file" : zError(status);
    return std::unexpected(EngineError::decode(fmt::format("svg: invalid gzip data: {}", message)));
  }
  return out;
}

}  // namespace

bool is_svg_path(const std::filesystem::path& path) {
  const std::string ext = lower_extension(path);
  return ext == "svg" || ext == "svgz";
}

// Gzip data is accepted on its first two bytes alone, without inflating it; other input must open
// with a tag after byte order marks and white space.
bool looks_like_svg(std::span<const std::uint8_t> bytes) {
  if (is_gzip(bytes)) return true;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min(bytes.size(), kSniffBytes));
  const std::string_view head = text;
  while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // strchr also finds the terminating zero of its list, so without the last test a zero byte would
  // count as white space.
  while (!text.empty() && std::strchr(" \t\n\r\f\v", text.front()) != nullptr && text.front() != 0)
    text.remove_prefix(1);
  return text.starts_with("<") && head.find("<svg") != std::string_view::npos;
}

// The size from fstat is only a first guess; reading goes on until read returns 0, so a file that
// grows meanwhile is still held to the cap.
std::expected<std::vector<std::uint8_t>, EngineError> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(EngineError::io(lv_base::IoError::from_errno(errno)));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat metadata {};
  if (::fstat(fd, &metadata) != 0)
    return std::unexpected(EngineError::io(lv_base::IoError::from_errno(errno)));
  if (std::uint64_t(metadata.st_size) > kMaxBytes) return std::unexpected(too_big());
  // The spare byte lets the end be seen without growing: a 100-byte file fills 100 of 101 bytes,
  // and the next read returns 0.
  std::vector<std::uint8_t> bytes(std::size_t(metadata.st_size) + 1);
  std::size_t done = 0;
  for (;;) {
    if (done == bytes.size()) {
      // A full buffer of kMaxBytes + 1 already proves the file too large.
      if (bytes.size() > kMaxBytes) break;
      bytes.resize(std::min<std::size_t>(bytes.size() * 2 + 4096, kMaxBytes + 1));
    }
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(EngineError::io(lv_base::IoError::from_errno(errno)));
    if (n == 0) break;
    done += std::size_t(n);
  }
  if (done > kMaxBytes) return std::unexpected(too_big());
  bytes.resize(done);
  return bytes;
}

std::expected<Raster, EngineError> render(std::span<const std::uint8_t> bytes, const DecodeSettings& settings,
                                          const helper::Limits& limits) {
  if (bytes.size() > kMaxBytes) return std::unexpected(too_big());
  std::string text;
  if (is_gzip(bytes)) {
    auto inflated = inflate_gzip(bytes);
    if (!inflated) return std::unexpected(std::move(inflated.error()));
    // Only one layer is inflated under the cap, so a result that is still gzip is refused, not
    // passed on.
    if (is_gzip(*inflated)) return std::unexpected(EngineError::decode("svg: nested gzip"));
    text.assign(inflated->begin(), inflated->end());
  } else {
    text.assign(bytes.begin(), bytes.end());
  }
  // Edits the text in place after inflating, so plain and compressed drawings both pass through it
  // before the helper starts.
  drop_compressed_embedded_images(text);
  return render_in_helper(text, settings.max_pixels, limits);
}

std::expected<Raster, EngineError> render(std::span<const std::uint8_t> bytes,
                                          const DecodeSettings& settings) {
  return render(bytes, settings, helper::kLimits);
}

}  // namespace lv_engine::svg
