/*
 * Enlarges the pointer and later puts the user's own size back. That size is kept in memory and in
 * a marker file, so a later process can restore it if this one ends while the pointer is big.
 * Switching on writes the marker before the pointer changes; switching off removes it after the
 * size is applied. Restoring a leftover has to come before switching on, which replaces the
 * marker.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "lv_base/private_temp.hpp"
#include "lv_record/pointer.hpp"

namespace lv_record {
namespace {

bool usable(double size) { return std::isfinite(size) && size > 0; }

// Created afresh, never through a link or into a file someone else prepared.
void write_marker(const std::filesystem::path& marker, float size) {
  ::unlink(marker.c_str());
  const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string text = size_text(size);
  (void)!::write(fd, text.data(), text.size());
  ::close(fd);
}

enum class MarkerRead { absent, unusable, size };

MarkerRead read_marker(const std::filesystem::path& marker, float& size) {
  // O_NONBLOCK keeps the open from hanging on a FIFO at this path. A link fails with an error
  // other than ENOENT, so it counts as unusable, not absent.
  const int fd = ::open(marker.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? MarkerRead::absent : MarkerRead::unusable;
  struct stat status {};
  std::array<char, 64> bytes{};
  ssize_t got = -1;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) got = ::read(fd, bytes.data(), bytes.size());
  ::close(fd);
  // A read that fills all 64 bytes may be cut short, so it is refused.
  if (got <= 0 || got == ssize_t(bytes.size())) return MarkerRead::unusable;
  std::string_view text(bytes.data(), std::size_t(got));
  const auto first = text.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string_view::npos) return MarkerRead::unusable;
  text = text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), size);
  // The whole trimmed text must be one number: "1.5x" stops at the x and is refused, as are "0",
  // "-2", "inf" and "nan".
  if (parsed.ec != std::errc{} || parsed.ptr != text.data() + text.size() || !usable(size))
    return MarkerRead::unusable;
  return MarkerRead::size;
}

}  // namespace

std::optional<std::filesystem::path> pointer_marker() {
  auto base = lv_base::private_temp_base();
  if (!base) return std::nullopt;
  return *base / "lorvane-pointer-scale";
}

std::string size_text(float size) {
  std::array<char, 64> text{};
  // Without a precision, to_chars writes the shortest text that reads back as the same float.
  const auto written = std::to_chars(text.data(), text.data() + text.size(), size, std::chars_format::fixed);
  return std::string(text.data(), written.ptr);
}

bool BigPointer::set_big(bool on, double factor) {
  std::lock_guard lock(mutex_);
  if (!on) {
    if (!saved_) return true;
    const float own = *saved_;
    saved_.reset();
    const bool applied = cursor_.apply(own);
    ::unlink(marker_.c_str());
    return applied;
  }
  const std::optional<double> standard = cursor_.standard();
  if (!standard || !usable(*standard)) return false;
  // Noted at the first switch-on alone: a repeated one would take the enlarged pointer for the
  // user's own.
  if (!saved_) {
    const std::optional<double> current = cursor_.current();
    if (!current || !usable(*current)) return false;
    write_marker(marker_, float(*current));
    saved_ = float(*current);
  }
  // A user who already has a bigger pointer keeps it.
  return cursor_.apply(std::max(factor * *standard, double(*saved_)));
}

void BigPointer::restore_left_over() {
  float size = 0;
  switch (read_marker(marker_, size)) {
    case MarkerRead::absent: return;
    case MarkerRead::size: cursor_.apply(size); break;
    case MarkerRead::unusable: break;
  }
  ::unlink(marker_.c_str());
}

}  // namespace lv_record
