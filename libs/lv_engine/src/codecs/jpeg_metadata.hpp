#pragma once
// The EXIF block and the ICC profile of a JPEG, read from its APP1 and APP2 segments as libjpeg meets
// them. libjpeg's own keeping holds every such segment until the decoder is gone, so a file of many
// of them would cost its whole length; here only the first EXIF block and one copy of each profile
// chunk are kept, and every other segment is stepped over by its length.

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
// clang-format on

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace lv_engine::codecs {

class JpegMetadata {
 public:
  // Reads the APP1 and APP2 segments of `info` from now on. Uses `info`'s client data; `this` must
  // outlive the header's reading.
  void listen_to(jpeg_decompress_struct& info);

  // The first APP1 segment that starts "Exif\0\0", from those bytes on; empty when there is none.
  std::span<const std::uint8_t> exif() const { return exif_; }

  // The profile its chunks add up to, empty when there is none or they disagree (a count that differs
  // between them, a chunk missing or given twice), as libjpeg's own reading judges them.
  std::vector<std::uint8_t> icc_profile() const;

 private:
  static boolean read_segment(j_decompress_ptr info);
  void keep_icc_chunk(j_decompress_ptr info, std::span<const std::uint8_t> head, std::size_t rest);

  std::vector<std::uint8_t> exif_;
  bool exif_seen_ = false;
  std::array<std::vector<std::uint8_t>, 256> icc_chunks_;  // by sequence number, 1 to 255
  std::array<bool, 256> icc_seen_{};
  unsigned icc_count_ = 0;  // as the first chunk gives it
  bool icc_inconsistent_ = false;
};

}  // namespace lv_engine::codecs
