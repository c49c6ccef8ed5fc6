/*
 * Reads a file in order through one buffer and keeps the first read error until a rewind. The
 * unread bytes are those from begin_ to end_, and next_offset_ is the file position just behind
 * them, which position() relies on.
 */
#include "source_reader.hpp"

#include <algorithm>
#include <cstring>

namespace lv_media {

std::expected<SourceReader, EngineError> SourceReader::open(const std::filesystem::path& path) {
  auto file = lv_base::RegularFile::open(path);
  if (!file) return std::unexpected(EngineError::io(std::move(file.error())));
  return SourceReader(std::move(*file));
}

// Overwrites the buffer, so it may be called only once all of it is consumed. False means the end
// of the file or an error, which failure_ tells apart.
bool SourceReader::refill() {
  if (failure_) return false;
  auto got = file_.read_at(next_offset_, buffer_);
  if (!got) {
    failure_ = std::move(got.error());
    return false;
  }
  begin_ = 0;
  end_ = *got;
  next_offset_ += *got;
  return end_ > 0;
}

std::size_t SourceReader::read(std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    if (begin_ == end_ && !refill()) break;
    const std::size_t n = std::min(into.size() - done, end_ - begin_);
    std::memcpy(into.data() + done, buffer_.data() + begin_, n);
    begin_ += n;
    done += n;
  }
  return done;
}

bool SourceReader::skip(std::uint64_t count) {
  const std::uint64_t buffered = end_ - begin_;
  if (count <= buffered) {
    begin_ += std::size_t(count);
    return true;
  }
  // With 100 bytes buffered, a skip of 1000 drops them and moves next_offset_ by 900, reading
  // nothing.
  count -= buffered;
  begin_ = end_ = 0;
  if (count > file_.size() - std::min(next_offset_, file_.size())) {
    next_offset_ = file_.size();
    return false;
  }
  next_offset_ += count;
  return true;
}

std::expected<std::vector<std::uint8_t>, EngineError> SourceReader::read_range(std::uint64_t offset,
                                                                              std::uint64_t length) const {
  // The length is cut to what the file holds before allocating, so an oversized request costs no
  // memory.
  std::vector<std::uint8_t> bytes(std::size_t(std::min(length, file_.size() - std::min(offset, file_.size()))));
  auto got = file_.read_at(offset, bytes);
  if (!got) return std::unexpected(EngineError::io(std::move(got.error())));
  bytes.resize(*got);
  return bytes;
}

void SourceReader::rewind() {
  begin_ = end_ = 0;
  next_offset_ = 0;
  failure_.reset();
}

}  // namespace lv_media
