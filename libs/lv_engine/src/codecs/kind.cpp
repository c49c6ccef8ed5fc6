/*
 * Maps a picture's leading bytes or its file extension to a PictureKind, and a PictureKind to its
 * name and decoder. The signature check walks a table of fixed prefixes first, then tests the
 * formats that need an offset or a range of values. Both lookups return nullopt when nothing
 * matches, which leaves the choice of a fallback to the caller. open_decoder takes the kind as
 * given and does not compare it with the bytes itself.
 */
#include "codecs/kind.hpp"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <string>

#include "file_extension.hpp"

namespace lv_engine::codecs {
namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix, std::size_t at = 0) {
  // The size test comes first, so memcmp never reads past the end: "WEBP" at offset 8 needs at
  // least 12 bytes. Input that is too short, or empty, simply does not match.
  return bytes.size() >= at + prefix.size() &&
         std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

using namespace std::string_view_literals;

struct Signature {
  // Several signatures contain zero bytes, so the table needs the sv suffix, which keeps the full
  // length; a view built from a plain literal would stop at the first zero.
  std::string_view bytes;
  PictureKind kind;
};

// Leading bytes that identify a kind; tested in order.
constexpr std::array kSignatures{
    Signature{"\x89PNG\r\n\x1a\n"sv, PictureKind::png},
    Signature{"\xff\xd8\xff"sv, PictureKind::jpeg},
    Signature{"GIF87a"sv, PictureKind::gif},
    Signature{"GIF89a"sv, PictureKind::gif},
    Signature{"II*\0"sv, PictureKind::tiff},
    Signature{"MM\0*"sv, PictureKind::tiff},
    Signature{"II+\0"sv, PictureKind::tiff},  // BigTIFF
    Signature{"MM\0+"sv, PictureKind::tiff},
    Signature{"BM"sv, PictureKind::bmp},
    Signature{"\0\0\1\0"sv, PictureKind::ico},
    Signature{"#?RADIANCE"sv, PictureKind::hdr},
    Signature{"\x76\x2f\x31\x01"sv, PictureKind::open_exr},
    Signature{"farbfeld"sv, PictureKind::farbfeld},
    Signature{"qoif"sv, PictureKind::qoi},
    Signature{"DDS "sv, PictureKind::dds},
};

struct Extension {
  std::string_view name;
  PictureKind kind;
};

// Names are lower case and have no dot, because kind_from_extension compares them exactly; a new
// entry must keep that form.
constexpr std::array kExtensions{
    Extension{"png", PictureKind::png},      Extension{"apng", PictureKind::png},
    Extension{"jpg", PictureKind::jpeg},     Extension{"jpeg", PictureKind::jpeg},
    Extension{"jfif", PictureKind::jpeg},    Extension{"pjpeg", PictureKind::jpeg},
    Extension{"pjp", PictureKind::jpeg},     Extension{"gif", PictureKind::gif},
    Extension{"webp", PictureKind::webp},    Extension{"tif", PictureKind::tiff},
    Extension{"tiff", PictureKind::tiff},    Extension{"bmp", PictureKind::bmp},
    Extension{"tga", PictureKind::tga},      Extension{"dds", PictureKind::dds},
    Extension{"ico", PictureKind::ico},      Extension{"hdr", PictureKind::hdr},
    Extension{"exr", PictureKind::open_exr}, Extension{"pbm", PictureKind::pnm},
    Extension{"pam", PictureKind::pnm},      Extension{"ppm", PictureKind::pnm},
    Extension{"pgm", PictureKind::pnm},      Extension{"pnm", PictureKind::pnm},
    Extension{"ff", PictureKind::farbfeld},  Extension{"avif", PictureKind::avif},
    Extension{"qoi", PictureKind::qoi},      Extension{"pcx", PictureKind::pcx},
};

}  // namespace

// The first match wins and only the prefix is examined, so a result does not mean that the file is
// complete or can be decoded.
std::optional<PictureKind> kind_from_signature(std::span<const std::uint8_t> bytes) {
  for (const auto& s : kSignatures)
    if (starts_with(bytes, s.bytes)) return s.kind;
  // Bytes 4 to 7 of a RIFF file hold its size, which varies, so they are left out of the
  // comparison. RIFF alone is not enough, as other formats use the same container.
  if (starts_with(bytes, "RIFF") && starts_with(bytes, "WEBP", 8)) return PictureKind::webp;
  // The first four bytes are the length of the box, so its type and brand are compared from offset
  // 4.
  if (starts_with(bytes, "ftypavif", 4) || starts_with(bytes, "ftypavis", 4)) return PictureKind::avif;
  // Netpbm: "P1" to "P7" followed by white space.
  if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7' &&
      std::strchr(" \t\r\n", bytes[2]) != nullptr && bytes[2] != 0)
    return PictureKind::pnm;
  // PCX: manufacturer 10, a known version, run-length encoding 1.
  if (bytes.size() >= 3 && bytes[0] == 0x0a && bytes[1] <= 5 && bytes[1] != 1 && bytes[2] == 1)
    return PictureKind::pcx;
  // TGA files also end up here unless their bytes happen to match another kind: no test above
  // yields tga, which only the extension can give.
  return std::nullopt;
}

std::optional<PictureKind> kind_from_extension(const std::filesystem::path& path) {
  const std::string ext = lower_extension(path);
  for (const auto& e : kExtensions)
    if (e.name == ext) return e.kind;
  return std::nullopt;
}

std::string_view kind_name(PictureKind kind) {
  // Without a default label, compilers that check switches over enums can warn when a new kind has
  // no name.
  switch (kind) {
    case PictureKind::png: return "png";
    case PictureKind::jpeg: return "jpeg";
    case PictureKind::gif: return "gif";
    case PictureKind::webp: return "webp";
    case PictureKind::tiff: return "tiff";
    case PictureKind::bmp: return "bmp";
    case PictureKind::pnm: return "Pnm";
    case PictureKind::tga: return "Tga";
    case PictureKind::dds: return "Dds";
    case PictureKind::ico: return "Ico";
    case PictureKind::hdr: return "Hdr";
    case PictureKind::open_exr: return "OpenExr";
    case PictureKind::farbfeld: return "Farbfeld";
    case PictureKind::avif: return "Avif";
    case PictureKind::qoi: return "Qoi";
    case PictureKind::pcx: return "Pcx";
  }
  // Reached only by a value that is none of the enumerators.
  return "";
}

DecoderResult open_decoder(PictureKind kind, std::span<const std::uint8_t> bytes, std::uint64_t max_pixels) {
  switch (kind) {
    case PictureKind::png: return open_png(bytes);
    case PictureKind::jpeg: return open_jpeg(bytes);
    // Only the GIF decoder is handed the pixel limit here; max_pixels has no effect on the other
    // kinds.
    case PictureKind::gif: return open_gif(bytes, max_pixels);
    case PictureKind::webp: return open_webp(bytes);
    case PictureKind::tiff: return open_tiff(bytes);
    case PictureKind::bmp: return open_bmp(bytes);
    // Recognised kinds without a decoder leave the switch and become an error with their name, so
    // avif gives "Avif is not supported". A newly added kind is refused in the same way until it
    // gets a case.
    default: break;
  }
  return std::unexpected(EngineError::unsupported(fmt::format("{} is not supported", kind_name(kind))));
}

}  // namespace lv_engine::codecs
