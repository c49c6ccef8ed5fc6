/*
 * Tells from the extension, and for picture formats from the bytes too, whether a file is a still,
 * an animation or a video, and pairs that with a save method. probe_media answers movie extensions
 * without opening the file. For the others it opens the file and reads one head buffer, which the
 * PNG, WebP and AVIF checks share, while the GIF check decodes from the file itself. A GIF, PNG or
 * WebP that does not move gives no result, but a still AVIF does.
 */
#include "lv_media/media_probe.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "extension.hpp"
#include "lv_base/regular_file.hpp"
#include "lv_media/ffmpeg_locator.hpp"

namespace lv_media {
namespace {

constexpr std::size_t kHeadBytes = 65536;
// A GIF whose composited canvas would need more than this is not decoded to find out.
constexpr std::uint64_t kGifMemoryLimit = 50'000'000;

std::optional<std::vector<std::uint8_t>> read_head(const lv_base::RegularFile& file) {
  std::vector<std::uint8_t> head(kHeadBytes);
  auto got = file.read_at(0, head);
  if (!got) return std::nullopt;
  // Cut to the bytes really read, because the checks below take the vector's size as the limit of
  // the data.
  head.resize(*got);
  return head;
}

bool bytes_are(std::span<const std::uint8_t> head, std::size_t at, std::string_view text) {
  return head.size() >= at + text.size() && std::memcmp(head.data() + at, text.data(), text.size()) == 0;
}

std::uint32_t big_endian_32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

struct GifSource {
  const lv_base::RegularFile* file;
  std::uint64_t offset = 0;
};

int read_gif(GifFileType* gif, GifByteType* into, int length) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  // A negative length is held to 0 first, since as a size_t it would become a huge count.
  auto got = source->file->read_at(source->offset, {into, std::size_t(std::max(length, 0))});
  // giflib takes fewer bytes than it asked for as a read error, so 0 makes the running decode call
  // fail.
  if (!got) return 0;
  source->offset += *got;
  return int(*got);
}

// Whether the first two frames of the GIF decode: a GIF that holds one frame, or a damaged second one,
// is a still picture for the viewer.
bool gif_has_two_frames(const lv_base::RegularFile& file) {
  GifSource source{&file};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, read_gif, &error);
  if (gif == nullptr) return false;
  std::unique_ptr<GifFileType, void (*)(GifFileType*)> closer(gif, [](GifFileType* g) { DGifCloseFile(g, nullptr); });
  // Counted at 4 bytes per pixel in 64 bits, so the product cannot wrap as an int would. A canvas
  // of 5000 x 2500 needs exactly 50,000,000 bytes and still passes.
  if (std::uint64_t(gif->SWidth) * std::uint64_t(gif->SHeight) * 4 > kGifMemoryLimit) return false;
  int frames = 0;
  std::vector<GifPixelType> line;
  while (frames < 2) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK || type == TERMINATE_RECORD_TYPE) return false;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
      // The data blocks of an extension must be read to the end, marked by a null block, or the
      // next record type would be read from the middle of them.
      while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) != GIF_OK) return false;
    const GifImageDesc& frame = gif->Image;
    if (frame.Width <= 0 || frame.Height <= 0 ||
        std::uint64_t(frame.Width) * std::uint64_t(frame.Height) * 4 > kGifMemoryLimit)
      return false;
    // One row is enough: the pixels are thrown away, and only the success of decoding them counts.
    line.resize(std::size_t(frame.Width));
    for (int y = 0; y < frame.Height; ++y)
      if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) return false;
    ++frames;
  }
  return true;
}

MediaProbe probe(MediaKind kind, std::string format, std::optional<std::string> save) {
  return {kind, std::move(format), std::move(save)};
}

}  // namespace

std::string_view media_kind_name(MediaKind kind) {
  switch (kind) {
    case MediaKind::animated: return "animated";
    case MediaKind::video: return "video";
    case MediaKind::still: break;
  }
  return "still";
}

bool png_is_animated(std::span<const std::uint8_t> head) {
  // Below 8 bytes the subtraction in the loop condition would wrap around.
  if (head.size() < 16) return false;
  std::size_t at = 8;
  while (at <= head.size() - 8) {
    if (bytes_are(head, at + 4, "acTL")) return true;
    // An acTL chunk marks an animation only when it stands before the first IDAT, so the search
    // can end here.
    if (bytes_are(head, at + 4, "IDAT")) return false;
    // The length counts the data alone; length field, type and CRC add 4 bytes each. An IHDR with
    // 13 data bytes gives a step of 25, from 8 to 33.
    const std::size_t step = std::size_t(big_endian_32(head.data() + at)) + 12;
    if (step > head.size() - at) return false;
    at += step;
  }
  return false;
}

bool webp_is_animated(std::span<const std::uint8_t> head) {
  // The flags byte follows the 12-byte RIFF header and the 8-byte chunk header, and bit 2 in it
  // marks an animation.
  return head.size() >= 21 && bytes_are(head, 0, "RIFF") && bytes_are(head, 8, "WEBP") &&
         bytes_are(head, 12, "VP8X") && (head[20] & 2) != 0;
}

bool avif_is_sequence(std::span<const std::uint8_t> head) {
  if (head.size() < 17 || !bytes_are(head, 4, "ftyp")) return false;
  // At least 17 bytes were required above, so this part is never empty; it ends at byte 63 at the
  // latest.
  const std::span<const std::uint8_t> brands = head.subspan(8, std::min<std::size_t>(head.size(), 64) - 8);
  constexpr std::string_view kSequence = "avis";
  return std::ranges::search(brands, kSequence, {}, {}, [](char c) { return std::uint8_t(c); }).begin() !=
         brands.end();
}

std::optional<MediaProbe> probe_media(const std::filesystem::path& path) {
  const std::string extension = lower_extension(path);
  const bool have_ffmpeg = find_ffmpeg().has_value();
  // Without ffmpeg the kind is still reported, only with an empty save method.
  const std::optional<std::string> through_ffmpeg =
      have_ffmpeg ? std::optional<std::string>("ffmpeg") : std::nullopt;

  for (std::string_view movie : {"mp4", "m4v", "mov", "3gp"})
    if (extension == movie) return probe(MediaKind::video, extension, "matrix");
  for (std::string_view movie : {"mkv", "ogv", "avi", "webm"})
    if (extension == movie) return probe(MediaKind::video, extension, through_ffmpeg);

  auto file = lv_base::RegularFile::open(path);
  if (!file) return std::nullopt;
  const std::optional<std::vector<std::uint8_t>> head = read_head(*file);
  if (!head) return std::nullopt;

  if (extension == "gif") {
    if (!gif_has_two_frames(*file)) return std::nullopt;
    return probe(MediaKind::animated, "gif", "frames");
  }
  if (extension == "png" || extension == "apng") {
    if (!png_is_animated(*head)) return std::nullopt;
    return probe(MediaKind::animated, "png", "frames");
  }
  if (extension == "webp") {
    if (!webp_is_animated(*head)) return std::nullopt;
    return probe(MediaKind::animated, "webp", "frames");
  }
  if (extension == "avif" || extension == "avifs")
    return probe(avif_is_sequence(*head) ? MediaKind::animated : MediaKind::still, "avif", through_ffmpeg);
  return std::nullopt;
}

}  // namespace lv_media
