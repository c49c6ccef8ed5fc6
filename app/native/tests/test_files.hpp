/*
 * Builds PNG pictures in memory and moves whole files between disk and strings, byte for byte. The
 * pixel bytes from gradient_rgba can go into png_bytes, and its result into write_file. Writing
 * and compressing throw on failure, whereas a file that cannot be read comes back as an empty
 * string. The functions keep no state and are inline, so several sources can include them.
 */
#pragma once
// Small files that tests make themselves: a scratch folder, and RGBA pictures written as PNG.

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lv_test/scratch_dir.hpp"

namespace lv_app_lib::testing {

using lv_test::ScratchDir;

// A file's whole content; empty when it cannot be read.
inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A picture whose pixel (x, y) is (x mod 256, y mod 256, 7, 255): every tile tells where it was cut.
inline std::vector<std::uint8_t> gradient_rgba(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgba;
  // One factor is widened first, so the product is not computed in 32 bits.
  rgba.reserve(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255});
    }
  }
  return rgba;
}

// The PNG file of an 8-bit RGBA picture, rows unfiltered.
inline std::string png_bytes(std::uint32_t width, std::uint32_t height,
                             const std::vector<std::uint8_t>& rgba) {
  auto be32 = [](std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
  };
  auto chunk = [&](std::string& out, const char* kind, const std::string& data) {
    // The length counts the data alone, while the checksum covers the four letters of the kind as
    // well.
    be32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(kind, 4) + data;
    out += body;
    be32(out, static_cast<std::uint32_t>(
                  ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  };
  std::string header;
  be32(header, width);
  be32(header, height);
  // Bit depth 8, colour type 6 for RGBA, then compression, filter method and interlacing, all 0.
  // The explicit 5 keeps the zero bytes.
  header += std::string("\x08\x06\x00\x00\x00", 5);
  std::string raw;
  // Each row starts with filter type 0. rgba must hold width × height × 4 bytes, which is not
  // checked here.
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back('\0');
    raw.append(reinterpret_cast<const char*>(rgba.data()) + std::size_t{y} * width * 4,
               std::size_t{width} * 4);
  }
  // Goes in as the room available and comes back as the bytes used, hence the resize.
  uLongf packed_size = ::compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (::compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                 reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size())) != Z_OK) {
    throw std::runtime_error("compress failed");
  }
  packed.resize(packed_size);
  std::string out("\x89PNG\r\n\x1a\n", 8);
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", "");
  return out;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  // Flushing first makes a failed write show up before the stream closes.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace lv_app_lib::testing
