/*
 * Hooks into libjpeg's marker reading: listen_to registers read_segment for two segment types, and
 * libjpeg calls it back while it parses the header. Each call consumes a length and a short head,
 * then stores the rest or skips it. ICC chunks are filed by their number, in whatever order they
 * come, and joined only when icc_profile is called, so that call belongs after the header has been
 * read.
 */
#include "codecs/jpeg_metadata.hpp"

#include <jerror.h>

#include <algorithm>
#include <cstring>

namespace lv_engine::codecs {
namespace {

constexpr std::uint8_t kExifTag[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint8_t kIccTag[] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
constexpr std::size_t kIccHead = sizeof kIccTag + 2;  // the tag, the chunk's number and the count

// Copies the next `count` bytes of the source to `out`. The engine's sources never suspend: at the
// end of the data they give an end marker.
void take(j_decompress_ptr info, std::uint8_t* out, std::size_t count) {
  jpeg_source_mgr& source = *info->src;
  while (count > 0) {
    // One request may span several refills. ERREXIT enters the error manager's exit routine, which
    // must not return, or the loop would go on with an empty buffer.
    if (source.bytes_in_buffer == 0 && !source.fill_input_buffer(info)) ERREXIT(info, JERR_INPUT_EMPTY);
    const std::size_t n = std::min(count, source.bytes_in_buffer);
    std::memcpy(out, source.next_input_byte, n);
    source.next_input_byte += n;
    source.bytes_in_buffer -= n;
    out += n;
    count -= n;
  }
}

void step_over(j_decompress_ptr info, std::size_t count) {
  if (count > 0) info->src->skip_input_data(info, long(count));
}

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> tag) {
  return bytes.size() >= tag.size() && std::equal(tag.begin(), tag.end(), bytes.begin());
}

}  // namespace

void JpegMetadata::listen_to(jpeg_decompress_struct& info) {
  // The callback is a static function, so this pointer is its only way back to the object.
  info.client_data = this;
  jpeg_set_marker_processor(&info, JPEG_APP0 + 1, read_segment);
  jpeg_set_marker_processor(&info, JPEG_APP0 + 2, read_segment);
}

boolean JpegMetadata::read_segment(j_decompress_ptr info) {
  auto* self = static_cast<JpegMetadata*>(info->client_data);
  std::uint8_t length_bytes[2];
  take(info, length_bytes, 2);
  // Big-endian, and it counts its own two bytes: 0x01 0x10 is 272, which leaves a body of 270.
  const std::size_t length = std::size_t{length_bytes[0]} << 8 | length_bytes[1];
  if (length < 2) return TRUE;
  const std::size_t body = length - 2;
  std::uint8_t head[kIccHead];
  // Fourteen bytes cover the longer tag plus number and count, so one read serves both tests; a
  // shorter body is read whole.
  const std::size_t head_length = std::min(body, sizeof head);
  take(info, head, head_length);
  const std::span<const std::uint8_t> seen(head, head_length);
  const std::size_t rest = body - head_length;
  if (info->unread_marker == JPEG_APP0 + 1 && !self->exif_seen_ && starts_with(seen, kExifTag)) {
    self->exif_seen_ = true;
    // The head has already left the source, so it is copied in before the rest is read behind it.
    self->exif_.assign(seen.begin(), seen.end());
    self->exif_.resize(body);
    take(info, self->exif_.data() + head_length, rest);
  } else if (info->unread_marker == JPEG_APP0 + 2 && head_length == kIccHead && starts_with(seen, kIccTag)) {
    self->keep_icc_chunk(info, seen, rest);
  } else {
    step_over(info, rest);
  }
  return TRUE;
}

void JpegMetadata::keep_icc_chunk(j_decompress_ptr info, std::span<const std::uint8_t> head,
                                  std::size_t rest) {
  const unsigned number = head[sizeof kIccTag];
  const unsigned count = head[sizeof kIccTag + 1];
  if (icc_count_ == 0) icc_count_ = count;
  // With a count of 3, number 4 or a second number 2 marks the whole profile as inconsistent; a
  // count of 0 fails for every number.
  if (number == 0 || count != icc_count_ || number > count || icc_seen_[number]) {
    icc_inconsistent_ = true;
    step_over(info, rest);
    return;
  }
  icc_seen_[number] = true;
  icc_chunks_[number].resize(rest);
  take(info, icc_chunks_[number].data(), rest);
}

std::vector<std::uint8_t> JpegMetadata::icc_profile() const {
  if (icc_count_ == 0 || icc_inconsistent_) return {};
  std::vector<std::uint8_t> profile;
  for (unsigned n = 1; n <= icc_count_; ++n) {
    // A gap in the numbers voids the profile rather than yielding a shortened one.
    if (!icc_seen_[n]) return {};
    profile.insert(profile.end(), icc_chunks_[n].begin(), icc_chunks_[n].end());
  }
  return profile;
}

}  // namespace lv_engine::codecs
