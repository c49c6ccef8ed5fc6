// JPEG through libjpeg-turbo's libjpeg interface (the TurboJPEG wrapper hides the APP markers that
// carry EXIF and ICC data). libjpeg reports failures by longjmp; the calls that can fail run inside
// functions that set the jump point and hold no C++ object with a destructor.

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codecs/codec.hpp"
#include "codecs/exif_orientation.hpp"
#include "codecs/jpeg_metadata.hpp"
#include "lv_base/regular_file.hpp"

namespace lv_engine::codecs {
namespace {

// A progressive file may hold any number of scans, each a pass over its components' blocks. Real
// files make under a dozen passes over the whole picture; beyond this many, a crafted file of tiny
// scans would keep the decoder busy for minutes on a picture well within the pixel limit.
constexpr std::uint64_t kMaxScanPasses = 64;

// Every block costs at least one bit of Huffman code (its DC code, in the first DC scan of a
// progressive file); a file whose data from its first scan on is shorter than that for its size
// cannot be what it claims, and decoding it would commit the picture (and a progressive file's
// coefficients) for nothing. Metadata in front of the scans does not count.
constexpr std::uint64_t kMinBlocksPerByte = 8;

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool unsupported;
};

// Copies `text` as the failure's message and leaves the libjpeg call, as a libjpeg error would.
[[noreturn]] void fail_with(j_common_ptr info, const char* text) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  std::snprintf(errors->message, sizeof errors->message, "%s", text);
  errors->unsupported = false;
  std::longjmp(errors->jump, 1);
}

std::uint64_t blocks_of(const jpeg_component_info& component) {
  return std::uint64_t{component.width_in_blocks} * component.height_in_blocks;
}

// The blocks of every component, each counted once.
std::uint64_t picture_blocks(const jpeg_decompress_struct& info) {
  std::uint64_t blocks = 0;
  for (int c = 0; c < info.num_components; ++c) blocks += blocks_of(info.comp_info[c]);
  return blocks;
}

struct ScanBudget {
  jpeg_progress_mgr base;  // first, so that libjpeg's pointer to it is one to the whole
  int counted_scan;
  std::uint64_t blocks_left;
};

// Reads a file through a small buffer that stays in the processor's cache: copying a whole file of
// several megabytes into fresh memory first costs more than decoding it at an eighth of its size. A file
// that ends early (or has shrunk since it was opened) ends as a file in memory would, with an end marker.
struct FileSource {
  static constexpr std::size_t kBufferBytes = std::size_t{64} << 10;

  jpeg_source_mgr base;  // first, so that libjpeg's pointer to it is one to the whole
  const lv_base::RegularFile* file;
  std::uint64_t offset;  // of the next byte to read
  char read_error[200];  // set when a read failed
  std::array<JOCTET, kBufferBytes> buffer;

  explicit FileSource(const lv_base::RegularFile& opened) : base{}, file(&opened), offset(0), read_error{} {
    base.init_source = [](j_decompress_ptr) {};
    base.fill_input_buffer = fill;
    base.skip_input_data = skip;
    base.resync_to_restart = jpeg_resync_to_restart;
    base.term_source = [](j_decompress_ptr) {};
  }

  // The bytes from the first one not handed to libjpeg yet to the length the file had when opened.
  std::uint64_t left() const {
    const std::uint64_t unread = offset >= file->size() ? 0 : file->size() - offset;
    return unread + base.bytes_in_buffer;
  }

 private:
  static constexpr JOCTET kEnd[2] = {0xFF, JPEG_EOI};

  // How many bytes the next read gave, none at the end of the file or when the read failed.
  std::size_t read_next() {
    if (offset >= file->size()) return 0;
    const std::size_t wanted = std::size_t(std::min<std::uint64_t>(buffer.size(), file->size() - offset));
    auto got = file->read_at(offset, std::span(buffer.data(), wanted));
    if (!got) {
      std::snprintf(read_error, sizeof read_error, "%s", got.error().message.c_str());
      return 0;
    }
    offset += *got;
    return *got;
  }

  static boolean fill(j_decompress_ptr info) {
    auto* source = reinterpret_cast<FileSource*>(info->src);
    const std::size_t got = source->read_next();
    if (source->read_error[0] != '\0') fail_with(reinterpret_cast<j_common_ptr>(info), source->read_error);
    if (got == 0) {
      WARNMS(info, JWRN_JPEG_EOF);
      source->base.next_input_byte = kEnd;
      source->base.bytes_in_buffer = sizeof kEnd;
      return TRUE;
    }
    source->base.next_input_byte = source->buffer.data();
    source->base.bytes_in_buffer = got;
    return TRUE;
  }

  // Long skips (markers that are not kept) move past the bytes without reading them.
  static void skip(j_decompress_ptr info, long count) {
    auto* source = reinterpret_cast<FileSource*>(info->src);
    if (count <= 0) return;
    const auto wanted = static_cast<std::uint64_t>(count);
    if (wanted <= source->base.bytes_in_buffer) {
      source->base.next_input_byte += wanted;
      source->base.bytes_in_buffer -= wanted;
      return;
    }
    source->offset += wanted - source->base.bytes_in_buffer;
    source->base.bytes_in_buffer = 0;
  }
};

class JpegDecoder final : public PictureDecoder {
 public:
  explicit JpegDecoder(std::span<const std::uint8_t> bytes) : bytes_(bytes) { set_up(); }
  explicit JpegDecoder(const lv_base::RegularFile& file) : file_source_(std::make_unique<FileSource>(file)) {
    set_up();
  }
  ~JpegDecoder() override {
    if (created_) jpeg_destroy_decompress(&info_);
  }

  std::optional<EngineError> open() {
    if (!read_header()) return failure();
    return std::nullopt;
  }

  const CodecHeader& header() const override { return header_; }

  // The inverse DCT can give 1/8 to 8/8 of the size at once, skipping most of its work: the smallest
  // such size that is still large enough.
  void allow_reduction(std::uint32_t min_width, std::uint32_t min_height) override {
    for (unsigned eighths = 1; eighths < 8; ++eighths) {
      const auto scaled = [&](std::uint32_t side) { return (std::uint64_t{side} * eighths + 7) / 8; };
      if (scaled(header_.width) >= min_width && scaled(header_.height) >= min_height) {
        scale_eighths_ = eighths;
        return;
      }
    }
  }

  std::expected<Raster, EngineError> decode() override {
    if (auto refusal = bound_the_work()) return std::unexpected(std::move(*refusal));
    if (!scale_output()) return std::unexpected(failure());
    GrowingRaster growing(info_.output_width, info_.output_height);
    if (!read_pixels(growing)) return std::unexpected(failure());
    Raster raster = std::move(growing).finish();
    if (cmyk_) cmyk_to_rgba(raster.rgba);
    return raster;
  }

 private:
  void set_up() {
    info_.err = jpeg_std_error(&errors_.base);
    errors_.base.error_exit = on_error;
    errors_.base.emit_message = [](j_common_ptr, int) {};
    budget_.base.progress_monitor = on_progress;
    std::strcpy(errors_.message, "unknown error");
    errors_.unsupported = false;
  }

  // Refuses a file whose cost its length would not bound, and sets the budget of its scans. Checked
  // when decoding, so that the pixel limit has its say first.
  std::optional<EngineError> bound_the_work() {
    // Arithmetic coding may describe the largest picture, coefficients and all, in a hundred bytes.
    // Few programs show such files.
    if (info_.arith_code) return unsupported_error("jpeg: arithmetic coding is not supported");
    const std::uint64_t blocks = picture_blocks(info_);
    if (scan_bytes_ < blocks / kMinBlocksPerByte)
      return decode_error("jpeg: too few bytes for a " + std::to_string(info_.image_width) + "x" +
                          std::to_string(info_.image_height) + " picture");
    budget_.blocks_left = blocks * kMaxScanPasses;
    return std::nullopt;
  }

  static void on_error(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    errors->base.format_message(info, errors->message);
    const int code = errors->base.msg_code;
    errors->unsupported = code == JERR_BAD_PRECISION || code == JERR_NOT_COMPILED ||
                          code == JERR_ARITH_NOTIMPL || code == JERR_CONVERSION_NOTIMPL;
    std::longjmp(errors->jump, 1);
  }
  // Called before each step of reading the data, which starts a scan or reads a row of one.
  static void on_progress(j_common_ptr info) {
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    auto* budget = reinterpret_cast<ScanBudget*>(d->progress);
    if (d->input_scan_number == budget->counted_scan) return;
    budget->counted_scan = d->input_scan_number;
    std::uint64_t blocks = 0;
    for (int c = 0; c < d->comps_in_scan; ++c) blocks += blocks_of(*d->cur_comp_info[c]);
    if (blocks > budget->blocks_left) fail_with(info, "too many scans for the picture's size");
    budget->blocks_left -= blocks;
  }

  EngineError failure() const {
    std::string message = std::string("jpeg: ") + errors_.message;
    return errors_.unsupported ? unsupported_error(std::move(message)) : decode_error(std::move(message));
  }

  bool read_header() {
    if (setjmp(errors_.jump)) return false;
    jpeg_create_decompress(&info_);
    created_ = true;
    info_.progress = &budget_.base;
    if (file_source_) {
      info_.src = &file_source_->base;
    } else {
      jpeg_mem_src(&info_, bytes_.data(), static_cast<unsigned long>(bytes_.size()));
    }
    metadata_.listen_to(info_);
    jpeg_read_header(&info_, TRUE);

    header_.width = info_.image_width;
    header_.height = info_.image_height;
    header_.source_bit_depth = 8;
    header_.has_alpha = false;
    if (!metadata_.exif().empty()) header_.exif_orientation = exif_orientation(metadata_.exif());
    header_.icc_profile = metadata_.icc_profile();
    header_.has_icc_profile = !header_.icc_profile.empty();
    cmyk_ = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
    info_.out_color_space = cmyk_ ? JCS_CMYK : JCS_EXT_RGBA;

    // The header has been read up to the first scan's data; the rest is still in the source.
    scan_bytes_ = file_source_ ? file_source_->left() : info_.src->bytes_in_buffer;
    return true;
  }

  bool scale_output() {
    if (setjmp(errors_.jump)) return false;
    info_.scale_num = scale_eighths_;
    info_.scale_denom = 8;
    jpeg_calc_output_dimensions(&info_);
    return true;
  }

  // The rows come into being as the data gives them, so a file that fails early costs what it held.
  bool read_pixels(GrowingRaster& out) {
    if (setjmp(errors_.jump)) return false;
    jpeg_start_decompress(&info_);
    JSAMPROW rows[16];
    while (info_.output_scanline < info_.output_height) {
      const JDIMENSION first = info_.output_scanline;
      const JDIMENSION count = std::min<JDIMENSION>(16, info_.output_height - first);
      std::uint8_t* band = out.rows(first, first + count);
      for (JDIMENSION i = 0; i < count; ++i) rows[i] = band + i * out.stride();
      jpeg_read_scanlines(&info_, rows, count);
    }
    jpeg_finish_decompress(&info_);
    return true;
  }

  // Adobe writes CMYK inverted (ink 0 as 255); others store it plainly. Either way the picture is
  // shown through a naive conversion without the press profile, as a browser without one would.
  void cmyk_to_rgba(std::vector<std::uint8_t>& pixels) const {
    const bool inverted = info_.saw_Adobe_marker;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      unsigned c = pixels[i], m = pixels[i + 1], y = pixels[i + 2], k = pixels[i + 3];
      if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      pixels[i] = std::uint8_t((c * k + 127) / 255);
      pixels[i + 1] = std::uint8_t((m * k + 127) / 255);
      pixels[i + 2] = std::uint8_t((y * k + 127) / 255);
      pixels[i + 3] = 255;
    }
  }

  std::span<const std::uint8_t> bytes_;
  std::unique_ptr<FileSource> file_source_;  // instead of `bytes_`
  jpeg_decompress_struct info_{};
  ErrorManager errors_{};
  ScanBudget budget_{};
  JpegMetadata metadata_;
  bool created_ = false;
  bool cmyk_ = false;
  unsigned scale_eighths_ = 8;
  std::size_t scan_bytes_ = 0;  // from the first scan's data to the end of the file
  CodecHeader header_;
};

}  // namespace

DecoderResult open_jpeg(std::span<const std::uint8_t> bytes) { return open_with<JpegDecoder>(bytes); }

DecoderResult open_jpeg_file(const lv_base::RegularFile& file) { return open_with<JpegDecoder>(file); }

}  // namespace lv_engine::codecs
