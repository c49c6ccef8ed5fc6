#pragma once
// OpenRaster archives written by the tests, entry by entry, so that each test holds exactly the
// oddity it is about.

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "lv_engine/encode.hpp"
#include "lv_engine/raster.hpp"
#include "lv_ora/document.hpp"

namespace lv_ora::test {

// Room for the small archives the reader tests build: a million pixels, 256 layers, 64 MiB.
inline constexpr Limits kLimits{1'000'000, 256, 64ull << 20};

struct ZipEntry {
  std::string name;
  std::vector<std::uint8_t> bytes;
  bool symlink = false;
};

inline std::vector<std::uint8_t> text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Text of `size` bytes made of a few words in a changing order: how well it compresses depends on how
// hard the compressor looks for repeats, so every compression level gives different bytes.
inline std::vector<std::uint8_t> wordy_text(std::size_t size) {
  constexpr std::string_view kWords[] = {"layer ",  "opacity ", "stack ", "image ",
                                         "merged ", "png ",     "x ",     "y "};
  std::vector<std::uint8_t> text;
  std::uint32_t state = 1;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    const std::string_view word = kWords[(state >> 16) % std::size(kWords)];
    text.insert(text.end(), word.begin(), word.end());
  }
  text.resize(size);
  return text;
}

inline std::vector<std::uint8_t> png_of(const lv_engine::Raster& picture) {
  auto png = lv_engine::encode::encode(picture, {});
  if (!png) throw std::runtime_error(png.error().text());
  return *png;
}

// A fresh folder for one test's files, removed with it.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lv-ora-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
  }
  ~Scratch() { std::filesystem::remove_all(dir_); }
  std::filesystem::path path(const std::string& name) const { return dir_ / name; }

 private:
  std::filesystem::path dir_;
};

inline void write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("zip_open failed");
  for (const ZipEntry& entry : entries) {
    zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) throw std::runtime_error("zip_file_add failed");
    if (entry.symlink) {
      zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
    }
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
}

}  // namespace lv_ora::test
