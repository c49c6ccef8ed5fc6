/*
 * Finds a movie's length by walking its boxes: `movie_length` looks for "moov" at the top level,
 * then for "mvhd" inside it, and divides the duration there by its time scale. Box heads and 32
 * bytes of the header are all that is read, so the size of the movie hardly matters. A box that
 * does not fit its surroundings ends the search without a length.
 */
#include "movie_length.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace lv_record {
namespace {

std::uint64_t big_endian(const std::uint8_t* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

// `size` counts the header too, so the content runs from `start + header` to `start + size`.
struct Box {
  std::uint64_t start = 0, size = 0, header = 0;
  std::array<char, 4> type{};
};

// The box at `at`, within [at, end).
std::optional<Box> box_at(int fd, std::uint64_t at, std::uint64_t end) {
  std::uint8_t head[16];
  // Near the end of the file fewer than 16 bytes may come; 8 are enough for a short header.
  if (end - at < 8 || ::pread(fd, head, 16, off_t(at)) < 8) return std::nullopt;
  Box box{at, big_endian(head, 4), 8, {char(head[4]), char(head[5]), char(head[6]), char(head[7])}};
  // Size 1 means that the real size follows in 64 bits; size 0 means that the box runs to the end.
  if (box.size == 1) {
    if (end - at < 16) return std::nullopt;
    box.size = big_endian(head + 8, 8);
    box.header = 16;
  } else if (box.size == 0) {
    box.size = end - at;
  }
  // A size below the header could keep `find_box` from moving on, and one past the end would make
  // `end - at` wrap around.
  if (box.size < box.header || box.size > end - at) return std::nullopt;
  return box;
}

std::optional<Box> find_box(int fd, std::uint64_t from, std::uint64_t end, const char (&type)[5]) {
  for (std::uint64_t at = from; at < end;) {
    const auto box = box_at(fd, at, end);
    if (!box) return std::nullopt;
    if (std::equal(box->type.begin(), box->type.end(), type)) return box;
    at += box->size;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::chrono::nanoseconds> movie_length(const std::filesystem::path& movie) {
  const int fd = ::open(movie.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::chrono::nanoseconds> length;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    const auto moov = find_box(fd, 0, std::uint64_t(status.st_size), "moov");
    const auto mvhd = moov ? find_box(fd, moov->start + moov->header, moov->start + moov->size, "mvhd") : std::nullopt;
    std::uint8_t body[32];
    // 32 bytes reach just to the end of version 1's duration, at bytes 24 to 31.
    if (mvhd && mvhd->size - mvhd->header >= 32 &&
        ::pread(fd, body, sizeof body, off_t(mvhd->start + mvhd->header)) == ssize_t(sizeof body)) {
      // Version 1 has 64-bit times and duration; version 0 32-bit ones.
      const bool wide = body[0] == 1;
      const std::uint64_t scale = big_endian(body + (wide ? 20 : 12), 4);
      // Whole seconds and the remainder are converted apart: 1500 at scale 600 gives 2 s plus 300
      // / 600 s.
      const std::uint64_t duration = wide ? big_endian(body + 24, 8) : big_endian(body + 16, 4);
      if (scale > 0 && duration < (std::uint64_t(1) << 40))
        length = std::chrono::nanoseconds(std::int64_t(duration / scale * 1'000'000'000 + duration % scale * 1'000'000'000 / scale));
    }
  }
  ::close(fd);
  return length;
}

}  // namespace lv_record
