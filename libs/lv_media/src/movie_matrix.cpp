/*
 * Turns or mirrors an MP4 or MOV movie by rewriting the display matrix of its video tracks,
 * leaving the encoded pictures alone. write_turned_movie finds the top-level moov box, buffers it,
 * has video_tracks locate the matrices, copies the whole file and overwrites 36 bytes per track in
 * the copy. No box changes its length, so offsets stored elsewhere in the file stay right.
 * turn_movie wraps this in a temporary file, and movie_has_video_track runs the same search
 * without writing.
 */
#include "lv_media/movie_matrix.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "lv_base/regular_file.hpp"
#include "movie_tracks.hpp"
#include "temporary_output.hpp"

namespace lv_media {
namespace {

// Only the movie box is read into memory; a larger one is not a movie we turn.
constexpr std::uint64_t kMaxMovieBox = std::uint64_t{256} << 20;

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint64_t be64(const std::uint8_t* p) { return std::uint64_t(be32(p)) << 32 | be32(p + 4); }

bool is_type(const BoxEntry& box, const char (&type)[5]) { return std::memcmp(box.type.data(), type, 4) == 0; }

EngineError io_failure(int error) { return EngineError::io(lv_base::IoError::from_errno(error)); }

// The length includes the header, which takes 8 bytes, or 16 when the length is stored in 64 bits.
struct MovieBox {
  std::uint64_t position = 0;
  std::uint64_t length = 0;
  std::size_t header = 8;
};

// The top-level "moov" box: each box before it is skipped by its declared length, never read.
std::expected<std::optional<MovieBox>, EngineError> find_movie_box(const lv_base::RegularFile& file) {
  const std::uint64_t file_length = file.size();
  if (file_length < 8) return std::nullopt;
  for (std::uint64_t position = 0;;) {
    std::uint8_t head[16];
    auto got = file.read_at(position, {head, 8});
    if (!got) return std::unexpected(EngineError::io(std::move(got.error())));
    if (*got < 8) return std::nullopt;
    MovieBox box{position, be32(head), 8};
    // A length of 1 says that the real one follows the type as 64 bits; 0 says that the box runs
    // to the end of the file.
    if (box.length == 1) {
      auto large = file.read_at(position + 8, {head + 8, 8});
      if (!large) return std::unexpected(EngineError::io(std::move(large.error())));
      if (*large < 8) return std::nullopt;
      box.length = be64(head + 8);
      box.header = 16;
    } else if (box.length == 0) {
      box.length = file_length - position;
    }
    // This also makes every step move forward, so the loop ends, and makes a returned box at least
    // as long as its header.
    if (box.length < box.header) return std::nullopt;
    // Returned before its length is compared with the file's, so callers must expect a short read
    // of the box.
    if (std::memcmp(head + 4, "moov", 4) == 0) return box;
    // The first test keeps the subtraction in the second from wrapping. In a file of 100 bytes, a
    // box of 95 at position 0 leaves 5, too few for another header.
    if (box.length > file_length - position || file_length - position - box.length < 8) return std::nullopt;
    position += box.length;
  }
}

struct TrackPatch {
  std::size_t matrix_position = 0;  // in the buffered movie box
  double width = 0;
  double height = 0;
};

bool is_video_track(std::span<const std::uint8_t> movie, const BoxEntry& trak) {
  for (const BoxEntry& mdia : boxes(movie, trak.payload_offset, trak.payload_offset + trak.payload_length)) {
    if (!is_type(mdia, "mdia")) continue;
    for (const BoxEntry& hdlr : boxes(movie, mdia.payload_offset, mdia.payload_offset + mdia.payload_length)) {
      // The handler type stands 8 bytes into the payload and takes 4, hence the minimum of 12.
      if (is_type(hdlr, "hdlr") && hdlr.payload_length >= 12 &&
          std::memcmp(movie.data() + hdlr.payload_offset + 8, "vide", 4) == 0)
        return true;
    }
  }
  return false;
}

// Walks the direct children of the movie box, starting behind its header. A video track whose tkhd
// is absent or too short is passed over without an error, so an empty result can also mean that no
// track had a usable matrix.
std::vector<TrackPatch> video_tracks(std::span<const std::uint8_t> movie, std::size_t header) {
  std::vector<TrackPatch> patches;
  for (const BoxEntry& trak : boxes(movie, header, movie.size())) {
    if (!is_type(trak, "trak") || !is_video_track(movie, trak)) continue;
    const std::vector<BoxEntry> children = boxes(movie, trak.payload_offset, trak.payload_offset + trak.payload_length);
    const auto tkhd = std::ranges::find_if(children, [](const BoxEntry& b) { return is_type(b, "tkhd"); });
    if (tkhd == children.end() || tkhd->payload_length < 1) continue;
    const std::uint8_t* payload = movie.data() + tkhd->payload_offset;
    // Version 1 holds two times and the duration in 8 bytes each instead of 4, which moves the
    // matrix 12 bytes on.
    const std::size_t matrix_start = payload[0] == 1 ? 52 : 40;
    // The matrix takes 36 bytes, and width and height 4 each, so a version 0 payload needs at
    // least 84. The sizes are 16.16 fixed point: 0x07800000 is 1920.
    if (tkhd->payload_length < matrix_start + 44) continue;
    patches.push_back({tkhd->payload_offset + matrix_start, be32(payload + matrix_start + 36) / 65536.0,
                       be32(payload + matrix_start + 40) / 65536.0});
  }
  return patches;
}

// v * 65536 rounded half away from zero, 0 for a value that is not a number, held to 32 bits.
void put_fixed_16_16(std::uint8_t* out, double value) {
  // NaN is caught first because clamp would let it through, and the clamp must precede the cast,
  // which is undefined outside the 32-bit range. 1.0 becomes 00 01 00 00 and -1.0 becomes FF FF 00
  // 00.
  const double scaled = std::isnan(value) ? 0.0 : std::clamp(std::round(value * 65536.0), -2147483648.0, 2147483647.0);
  const auto bits = std::uint32_t(std::int32_t(scaled));
  out[0] = std::uint8_t(bits >> 24), out[1] = std::uint8_t(bits >> 16), out[2] = std::uint8_t(bits >> 8);
  out[3] = std::uint8_t(bits);
}

// Read as signed, so FF FF 00 00 gives -1.0 and not 65535.
double fixed_16_16(const std::uint8_t* p) { return std::int32_t(be32(p)) / 65536.0; }

std::expected<void, EngineError> write_all_at(int fd, const std::uint8_t* bytes, std::size_t length, off_t at) {
  for (std::size_t done = 0; done < length;) {
    const ssize_t n = ::pwrite(fd, bytes + done, length - done, at + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as an I/O error, since trying again could loop forever.
    if (n <= 0) return std::unexpected(io_failure(n < 0 ? errno : EIO));
    done += std::size_t(n);
  }
  return {};
}

}  // namespace

// Lists the boxes lying side by side between start and end without descending; callers pass a
// payload's range to go one level down. Payload offsets count from the start of the buffer. A box
// with an impossible length ends the list, and those found before it are kept.
std::vector<BoxEntry> boxes(std::span<const std::uint8_t> buffer, std::size_t start, std::size_t end) {
  std::vector<BoxEntry> found;
  end = std::min(end, buffer.size());
  for (std::size_t position = start; position <= end && end - position >= 8;) {
    const std::uint8_t* at = buffer.data() + position;
    std::uint64_t length = be32(at);
    std::size_t header = 8;
    if (length == 0) {
      length = end - position;
    } else if (length == 1) {
      // With fewer than 16 bytes left the length stays 1, which the check below rejects as shorter
      // than the header.
      if (end - position >= 16) {
        length = be64(at + 8);
        header = 16;
      }
    }
    if (length < header || length > end - position) break;
    BoxEntry entry{position + header, length - header, {}};
    std::memcpy(entry.type.data(), at + 4, 4);
    found.push_back(entry);
    position += std::size_t(length);
  }
  return found;
}

DisplayMatrix mp4_matrix(double a, double b, double c, double d, double width, double height,
                         MediaTransform transform) {
  // Rows first to last, in the row-vector convention.
  double r[2][2] = {{1, 0}, {0, 1}};
  // An angle other than these keeps the identity, so only the mirror applies.
  switch (transform.rotate) {
    case 90: r[0][0] = 0, r[0][1] = 1, r[1][0] = -1, r[1][1] = 0; break;
    case 180: r[0][0] = -1, r[0][1] = 0, r[1][0] = 0, r[1][1] = -1; break;
    case 270: r[0][0] = 0, r[0][1] = -1, r[1][0] = 1, r[1][1] = 0; break;
    default: break;
  }
  // The mirror comes first: T = F * R, with F negating the first row of R.
  const double t11 = transform.flip ? -r[0][0] : r[0][0], t12 = transform.flip ? -r[0][1] : r[0][1];
  const double t21 = r[1][0], t22 = r[1][1];
  // With row vectors a point meets the old matrix first and T second, so the turn acts on the
  // picture as it was already shown.
  DisplayMatrix m{a * t11 + b * t21, a * t12 + b * t22, c * t11 + d * t21, c * t12 + d * t22, 0, 0};
  // The turned picture may reach into negative coordinates, so its four corners are mapped and the
  // smallest x and y are moved to 0. An identity matrix at 1920 x 1080 turned by 90 becomes a=0,
  // b=1, c=-1, d=0; the corner (0, 1080) lands at x = -1080, which makes m.x 1080, while m.y is 0.
  double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
  for (auto [p, q] : {std::pair{0.0, 0.0}, {width, 0.0}, {0.0, height}, {width, height}}) {
    const double x = p * m.a + q * m.c, y = p * m.b + q * m.d;
    if (!std::isnan(x)) min_x = std::min(min_x, x);
    if (!std::isnan(y)) min_y = std::min(min_y, y);
  }
  m.x = -min_x;
  m.y = -min_y;
  return m;
}

std::expected<void, EngineError> write_turned_movie(const std::filesystem::path& source,
                                                    const std::filesystem::path& output, MediaTransform transform) {
  auto file = lv_base::RegularFile::open(source);
  if (!file) return std::unexpected(EngineError::io(std::move(file.error())));
  auto found = find_movie_box(*file);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!*found) return std::unexpected(EngineError::decode("no movie header (moov) found"));
  const MovieBox moov = **found;
  if (moov.length > kMaxMovieBox) return std::unexpected(EngineError::unsupported("movie header too large"));
  std::vector<std::uint8_t> movie(moov.length);
  auto got = file->read_at(moov.position, movie);
  if (!got) return std::unexpected(EngineError::io(std::move(got.error())));
  // A movie box cut off by the end of the file is refused before an output is created.
  if (*got < movie.size()) return std::unexpected(io_failure(EIO));

  const std::vector<TrackPatch> patches = video_tracks(movie, moov.header);
  if (patches.empty()) return std::unexpected(EngineError::decode("no video track found"));

  std::error_code copy_error;
  // Without options copy_file refuses an existing output, so the path must be free;
  // write_through_temporary clears it beforehand.
  std::filesystem::copy_file(file->reopen_path(), output, copy_error);
  if (copy_error) return std::unexpected(EngineError::io(lv_base::IoError::from(copy_error)));
  // Opened without O_TRUNC, since the copied content has to stay around the patched bytes.
  const int fd = ::open(output.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(io_failure(errno));
  std::expected<void, EngineError> written;
  for (const TrackPatch& patch : patches) {
    std::uint8_t bytes[36];
    const std::uint8_t* old = movie.data() + patch.matrix_position;
    std::memcpy(bytes, old, 36);  // u, v and w stay as they were
    const DisplayMatrix m = mp4_matrix(fixed_16_16(old), fixed_16_16(old + 4), fixed_16_16(old + 12),
                                       fixed_16_16(old + 16), patch.width, patch.height, transform);
    put_fixed_16_16(bytes, m.a);
    put_fixed_16_16(bytes + 4, m.b);
    put_fixed_16_16(bytes + 12, m.c);
    put_fixed_16_16(bytes + 16, m.d);
    put_fixed_16_16(bytes + 24, m.x);
    put_fixed_16_16(bytes + 28, m.y);
    // The matrix position counts from the start of the buffered box, so the box's place in the
    // file is added.
    written = write_all_at(fd, bytes, 36, off_t(moov.position + patch.matrix_position));
    if (!written) break;
  }
  if (written && ::fsync(fd) != 0) written = std::unexpected(io_failure(errno));
  // The descriptor is closed in either case, but a close error is reported only when no earlier
  // one would be hidden by it.
  if (::close(fd) != 0 && written) written = std::unexpected(io_failure(errno));
  return written;
}

std::expected<bool, EngineError> movie_has_video_track(const std::filesystem::path& path) {
  auto file = lv_base::RegularFile::open(path);
  if (!file) return std::unexpected(EngineError::io(std::move(file.error())));
  auto found = find_movie_box(*file);
  if (!found) return std::unexpected(std::move(found.error()));
  // An oversized box counts as having no video track here, where write_turned_movie reports an
  // error.
  if (!*found || (*found)->length > kMaxMovieBox) return false;
  std::vector<std::uint8_t> movie((*found)->length);
  auto got = file->read_at((*found)->position, movie);
  if (!got) return std::unexpected(EngineError::io(std::move(got.error())));
  // A box that the file cuts short is still searched as far as it goes.
  movie.resize(*got);
  return !video_tracks(movie, (*found)->header).empty();
}

// Source and destination may be the same path: the source is only read until the finished copy is
// renamed over it.
std::expected<void, EngineError> turn_movie(const std::filesystem::path& source,
                                            const std::filesystem::path& destination, MediaTransform transform) {
  return write_through_temporary(destination, [&](const std::filesystem::path& temporary) {
    return write_turned_movie(source, temporary, transform);
  });
}

}  // namespace lv_media
