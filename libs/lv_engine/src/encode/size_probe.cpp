#include "encode/size_probe.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "codecs/kind.hpp"
#include "file_extension.hpp"
#include "lv_engine/decode_routes.hpp"

namespace lv_engine {
namespace {

std::atomic<PictureSizeReader> layered_document_size_reader{nullptr};

}  // namespace

void set_layered_document_size_reader(PictureSizeReader reader) {
  layered_document_size_reader.store(reader);
}

namespace encode {
namespace {

// Headers sit at the start of nearly every file; TIFF may keep its directory at the end, and those
// files are read whole.
constexpr std::size_t kHeaderBytes = 1 << 20;

class File {
 public:
  explicit File(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return fd_ >= 0; }
  std::uint64_t size() const {
    struct stat metadata {};
    return ::fstat(fd_, &metadata) == 0 ? std::uint64_t(metadata.st_size) : 0;
  }
  // Up to `count` bytes from the start; fewer at the end of the file or on a read error.
  std::vector<std::uint8_t> read_start(std::size_t count) const {
    std::vector<std::uint8_t> out(count);
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::pread(fd_, out.data() + done, count - done, off_t(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += std::size_t(n);
    }
    out.resize(done);
    return out;
  }

 private:
  int fd_;
};

std::optional<Size> header_size(codecs::PictureKind kind, std::span<const std::uint8_t> bytes) {
  // Only the header is read; the limit matters to GIF frames, which the header does not reach.
  auto decoder = codecs::open_decoder(kind, bytes, DecodeSettings{}.max_pixels);
  if (!decoder) return std::nullopt;
  return Size{(*decoder)->header().width, (*decoder)->header().height};
}

}  // namespace

std::optional<Size> probe_size(const std::filesystem::path& path) {
  if (lower_extension(path) == "ora") {
    const PictureSizeReader reader = layered_document_size_reader.load();
    if (reader == nullptr) return std::nullopt;
    const auto size = reader(path);
    if (!size) return std::nullopt;
    return Size{size->first, size->second};
  }
  const auto kind = codecs::kind_from_extension(path);
  if (!kind) return std::nullopt;
  const File file(path);
  if (!file.is_open()) return std::nullopt;
  auto size = header_size(*kind, file.read_start(kHeaderBytes));
  const std::uint64_t file_size = file.size();
  if (!size && file_size > kHeaderBytes && file_size <= SIZE_MAX)
    size = header_size(*kind, file.read_start(std::size_t(file_size)));
  return size;
}

}  // namespace encode
}  // namespace lv_engine
