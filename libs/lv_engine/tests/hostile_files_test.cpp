// Files that are not what a picture reader expects: things that are not regular files, files far
// larger than their header admits, and files that change while they are read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>

#include "decode_probe.hpp"
#include "lv_test/child_run.hpp"
#include "decode_reduced.hpp"
#include "file_bytes.hpp"
#include "lv_engine/decode.hpp"
#include "lv_engine/encode.hpp"
#include "lv_engine/thumbnail.hpp"
#include "test_pictures.hpp"

namespace lv_engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using encode::ExportKind;
using test::Bytes;

// Calls `read` and gives its error text. A reader stuck on a named pipe fails the test instead of
// hanging it: after a generous wait a writer is opened on `path`, which lets the reader go on.
std::string error_text_of(const std::function<std::optional<std::string>()>& read, const fs::path& path) {
  auto pending = std::async(std::launch::async, read);
  if (pending.wait_for(10s) != std::future_status::ready) {
    ADD_FAILURE() << "the reader is still waiting on " << path;
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (pending.wait_for(10s) != std::future_status::ready) std::abort();  // a device or worse: stop here
    if (writer >= 0) ::close(writer);
  }
  return pending.get().value_or("(no error)");
}

std::optional<std::string> decode_error(const fs::path& path) {
  auto decoded = decode_file(path, DecodeSettings{});
  if (decoded) return std::nullopt;
  return decoded.error().text();
}

std::optional<std::string> thumbnail_error(const fs::path& path) {
  auto thumb = encode::thumbnail(path, 64);
  if (thumb) return std::nullopt;
  return thumb.error().text();
}

// Every route (raster by content or name, SVG, layered document, video) refuses at once what is not a
// regular file, before anything is read from it.
TEST(HostileFiles, OnlyRegularFilesAreRead) {
  const fs::path dir = test::write_temp("placeholder", {}).parent_path();
  for (const char* left :
       {"pipe.png", "pipe.svg", "pipe.ora", "pipe.mp4", "pipe.xyz", "link-to-pipe.jpg", "folder.png"})
    fs::remove(dir / left);  // from an earlier run
  for (const char* name : {"pipe.png", "pipe.svg", "pipe.ora", "pipe.mp4", "pipe.xyz"})
    ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0) << name;
  fs::create_symlink(dir / "pipe.png", dir / "link-to-pipe.jpg");
  fs::create_directory(dir / "folder.png");
  const std::string not_regular = "io error: not a regular file";
  struct Case {
    fs::path path;
    std::string error;
  };
  const Case cases[] = {
      {dir / "pipe.png", not_regular},
      {dir / "pipe.svg", not_regular},
      {dir / "pipe.ora", not_regular},
      {dir / "pipe.mp4", not_regular},
      {dir / "pipe.xyz", not_regular},
      {dir / "link-to-pipe.jpg", not_regular},
      {"/dev/zero", not_regular},
      {dir / "folder.png", std::string("io error: ") + std::strerror(EISDIR)},
      {fs::path((dir / "pipe.png").native() + std::string("\0.svg", 5)),
       "io error: path contains a NUL byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(error_text_of([&] { return decode_error(c.path); }, c.path), c.error);
    EXPECT_EQ(error_text_of([&] { return thumbnail_error(c.path); }, c.path), c.error);
  }
}

Bytes with_le16(Bytes bytes, std::size_t at, std::uint16_t a, std::uint16_t b) {
  bytes[at] = std::uint8_t(a), bytes[at + 1] = std::uint8_t(a >> 8);
  bytes[at + 2] = std::uint8_t(b), bytes[at + 3] = std::uint8_t(b >> 8);
  return bytes;
}

// A JPEG whose frame header (SOF0) claims `width` x `height`.
Bytes jpeg_claiming(std::uint16_t width, std::uint16_t height) {
  Bytes jpeg = test::jpeg_bytes(test::gradient(8, 8));
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {
      jpeg[i + 5] = std::uint8_t(height >> 8), jpeg[i + 6] = std::uint8_t(height);
      jpeg[i + 7] = std::uint8_t(width >> 8), jpeg[i + 8] = std::uint8_t(width);
      return jpeg;
    }
  ADD_FAILURE() << "no SOF0 marker";
  return jpeg;
}

// A BMP with a 40-byte header that claims `width` x `height` 24-bit pixels.
Bytes bmp_claiming(std::uint32_t width, std::uint32_t height) {
  Bytes out(54, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(v >> (8 * i));
  };
  out[0] = 'B', out[1] = 'M';
  put32(2, 54), put32(10, 54), put32(14, 40), put32(18, width), put32(22, height);
  out[26] = 1, out[28] = 24;
  return out;
}

// A header claiming a picture beyond the pixel limit at the start of a sparse 1.5 GiB file (which
// costs no disk): the decode and the thumbnail refuse it having read little more than the header.
TEST(HostileFiles, AnOversizedHeaderIsRefusedBeforeTheRestOfTheFileIsRead) {
  constexpr off_t kFileSize = 3ll << 29;
  struct Case {
    const char* name;
    Bytes header;
    std::string error;
  };
  const Case cases[] = {
      {"huge.png", test::with_png_size(test::png_bytes(test::gradient(4, 4)), 20000, 20000),
       "image too large: 20000x20000 exceeds 268435456 pixels"},
      {"huge.jpg", jpeg_claiming(65000, 30000), "image too large: 65000x30000 exceeds 268435456 pixels"},
      {"huge.gif", with_le16(test::gif_bytes(test::gradient(4, 4)), 6, 65535, 65535),
       "image too large: 65535x65535 exceeds 268435456 pixels"},
      {"huge.bmp", bmp_claiming(30000, 30000), "image too large: 30000x30000 exceeds 268435456 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = test::write_temp(c.name, c.header);
    ASSERT_EQ(::truncate(path.c_str(), kFileSize), 0);
    for (const char* mode : {"decode", "thumbnail"}) {
      SCOPED_TRACE(mode);
      std::vector<std::string> args{mode, path.string()};
      if (std::string_view(mode) == "thumbnail") args.push_back("256");
      const lv_test::ChildRun run = lv_test::run_child(test::decode_probe(args), 60s);
      ASSERT_FALSE(run.timed_out);
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.output, "error: " + c.error + "\n");
      if (!lv_test::under_sanitizer()) {
        EXPECT_LT(run.peak_rss_bytes, 128u << 20);
      }
    }
  }
}

// A header followed by nothing but zeros (an IHDR claiming a huge picture, a GIF screen descriptor)
// is broken right after it: the sparse 1.5 GiB file fails as the same bytes in memory
// fail, without the zeros being read.
TEST(HostileFiles, AHeaderBrokenWithinThePrefixIsRefusedWithoutReadingTheRest) {
  constexpr off_t kFileSize = 3ll << 29;
  const Bytes png = test::with_png_size(test::png_bytes(test::gradient(4, 4)), 20000, 20000);
  const Bytes gif = test::gif_bytes(test::gradient(4, 4));
  struct Case {
    const char* name;
    Bytes header;
  };
  const Case cases[] = {
      {"ihdr-only.png", Bytes(png.begin(), png.begin() + 33)},
      {"screen-only.gif", with_le16(Bytes(gif.begin(), gif.begin() + 13), 6, 65535, 65535)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes in_memory = c.header;
    in_memory.resize(64 << 10);
    auto expected = decode_bytes(in_memory, DecodeSettings{});
    ASSERT_FALSE(expected);

    const fs::path path = test::write_temp(c.name, c.header);
    ASSERT_EQ(::truncate(path.c_str(), kFileSize), 0);
    const lv_test::ChildRun run = lv_test::run_child(test::decode_probe({"decode", path.string()}), 60s);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.output, "error: " + expected.error().text() + "\n");
    if (!lv_test::under_sanitizer()) {
      EXPECT_LT(run.peak_rss_bytes, 128u << 20);
    }
  }
}

// Noise, so that compression cannot keep the file under the header prefix.
Raster noise(std::uint32_t width, std::uint32_t height) {
  Raster r{width, height, Bytes(std::size_t{width} * height * 4)};
  std::uint32_t state = 12345;
  for (auto& byte : r.rgba) {
    state = state * 1103515245u + 12345u;
    byte = std::uint8_t(state >> 16);
  }
  for (std::size_t i = 3; i < r.rgba.size(); i += 4) r.rgba[i] = 255;
  return r;
}

Bytes encoded(const Raster& picture, ExportKind kind) {
  auto bytes = encode::encode_with_mime(picture, {kind, 90});
  EXPECT_TRUE(bytes) << bytes.error().text();
  return bytes ? bytes->bytes : Bytes{};
}

// Past the header prefix the whole file is still read: pictures larger than it decode in full, also a
// TIFF that keeps its directory at the end, where the prefix cannot show the header.
TEST(HostileFiles, FilesLargerThanTheHeaderPrefixDecodeWhole) {
  const Raster picture = noise(700, 600);
  struct Case {
    const char* name;
    ExportKind kind;
  };
  for (const auto& [name, kind] : {Case{"large.png", ExportKind::Png}, Case{"large.tif", ExportKind::Tiff},
                                   Case{"large.bmp", ExportKind::Bmp}}) {
    SCOPED_TRACE(name);
    const Bytes file = encoded(picture, kind);
    ASSERT_GT(file.size(), 1u << 20);
    auto decoded = decode_file(test::write_temp(name, file), DecodeSettings{});
    ASSERT_TRUE(decoded) << decoded.error().text();
    EXPECT_EQ(decoded->source.file_size, file.size());
    EXPECT_TRUE(decoded->raster.rgba == picture.rgba);
  }
}

// Someone else truncates the file after it was opened: the read comes up short and the decode fails
// with an error, never reading past the end.
TEST(HostileFiles, AFileThatShrinksWhileOpenFailsCleanly) {
  const Raster picture = noise(700, 600);
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {{"shrinking.png", encoded(picture, ExportKind::Png)},
                        {"shrinking.bmp", encoded(picture, ExportKind::Bmp)}};
  for (const Case& c : cases) {
    ASSERT_GT(c.file.size(), (1u << 20) + 4096);
    // Nothing left; the header only; past the header prefix but short of the end.
    for (const std::uint64_t kept :
         {std::uint64_t{0}, std::uint64_t{100}, std::uint64_t{c.file.size() - 4096}}) {
      SCOPED_TRACE(std::string(c.name) + " cut to " + std::to_string(kept));
      const fs::path path = test::write_temp(c.name, c.file);
      auto file = lv_base::RegularFile::open(path);
      ASSERT_TRUE(file);
      ASSERT_EQ(::truncate(path.c_str(), off_t(kept)), 0);
      auto decoded = decode_file_reduced(*file, path, DecodeSettings{}, 4096);
      ASSERT_FALSE(decoded);
      EXPECT_TRUE(std::holds_alternative<EngineError::Decode>(decoded.error().value()))
          << decoded.error().text();
    }
  }
}

// The pages a read sets aside for the bytes it expects are given back when the file has fewer by then:
// they must not pass for bytes a header parser looked at.
TEST(HostileFiles, BytesAFileNoLongerHadDoNotCountAsRead) {
  const Bytes content(3 << 20, 7);
  for (const std::uint64_t kept : {std::uint64_t{0}, std::uint64_t{100}, std::uint64_t{8192}}) {
    SCOPED_TRACE("cut to " + std::to_string(kept));
    const fs::path path = test::write_temp("cut.bin", content);
    auto file = lv_base::RegularFile::open(path);
    ASSERT_TRUE(file);
    auto bytes = FileBytes::reserve(file->size());
    ASSERT_TRUE(bytes);
    ASSERT_EQ(::truncate(path.c_str(), off_t(kept)), 0);
    EXPECT_FALSE(bytes->read_up_to(*file, 1 << 20));
    EXPECT_EQ(bytes->read().size(), kept);
    EXPECT_FALSE(bytes->unread_part_was_read());
    EXPECT_TRUE(std::all_of(bytes->read().begin(), bytes->read().end(), [](std::uint8_t b) { return b == 7; }));
  }
}

}  // namespace
}  // namespace lv_engine
