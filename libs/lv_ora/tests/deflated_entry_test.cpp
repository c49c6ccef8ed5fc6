#include "deflated_entry.hpp"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>
#include <zlib.h>

#include <string>

#include "archive_probe.hpp"
#include "test_archives.hpp"

namespace lv_ora {
namespace {

TEST(DeflatedEntry, CompressedAsLibzipWouldAtTheGivenLevel) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    int level;
  } cases[] = {
      {"text at the archive's level", test::wordy_text(200'000), 6},
      {"the same text at another level", test::wordy_text(200'000), 9},
      {"nothing", {}, 6},
      {"one whole piece", test::wordy_text(kDeflatePieceBytes), 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto entry = deflate_entry("a.txt", c.bytes, c.level);
    ASSERT_TRUE(entry) << entry.error().text();
    EXPECT_EQ(entry->name, "a.txt");
    EXPECT_EQ(entry->size, c.bytes.size());
    EXPECT_EQ(entry->crc, crc32_z(0, c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(entry->compressed, test::deflated_like_libzip(c.bytes, c.level));
  }
  EXPECT_NE(test::deflated_like_libzip(test::wordy_text(200'000), 6),
            test::deflated_like_libzip(test::wordy_text(200'000), 9))
      << "the text tells the levels apart";
}

// Noise in blocks that come back within the window, so that only a piece that sees the data before it
// can refer back to them.
std::vector<std::uint8_t> echoing_noise(std::size_t size) {
  std::vector<std::uint8_t> block(20'000);
  std::uint32_t state = 7;
  for (auto& b : block) b = std::uint8_t((state = state * 1103515245u + 12345u) >> 24);
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t i = 0; bytes.size() < size; ++i) {
    bytes.insert(bytes.end(), block.begin(), block.end());
    bytes.push_back(std::uint8_t(i));  // shifts the blocks against the pieces' edges
  }
  bytes.resize(size);
  return bytes;
}

std::vector<std::uint8_t> plain_noise(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint64_t state = 11;
  for (auto& b : bytes) b = std::uint8_t((state = state * 6364136223846793005u + 1442695040888963407u) >> 56);
  return bytes;
}

std::vector<std::uint8_t> inflated(const std::vector<std::uint8_t>& compressed, std::size_t size) {
  std::vector<std::uint8_t> out(size + 1);
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return {};
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = uInt(compressed.size());
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  const int code = inflate(&stream, Z_FINISH);
  const bool whole = code == Z_STREAM_END && stream.avail_in == 0;
  out.resize(out.size() - stream.avail_out);
  inflateEnd(&stream);
  return whole ? out : std::vector<std::uint8_t>{};
}

TEST(DeflatedEntry, ALargeEntryInPiecesIsOneStreamThatReachesBackAcrossTheirEdges) {
  const std::size_t piece = kDeflatePieceBytes;
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"one byte past a piece", echoing_noise(piece + 1)},
      {"two whole pieces", echoing_noise(2 * piece)},
      {"several pieces and a part", echoing_noise(5 * piece + 12'345)},
      {"text over several pieces", test::wordy_text(3 * piece + 99)},
      {"noise that does not compress", plain_noise(2 * piece + 5)},
      {"noise over many pieces", plain_noise(8 * piece + 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto entry = deflate_entry("big.bin", c.bytes, 6);
    ASSERT_TRUE(entry) << entry.error().text();
    EXPECT_EQ(entry->size, c.bytes.size());
    EXPECT_EQ(entry->crc, crc32_z(0, c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(inflated(entry->compressed, c.bytes.size()), c.bytes);
    // A piece that could not see the data before it would store a whole block of noise again.
    const std::size_t pieces = (c.bytes.size() + piece - 1) / piece;
    EXPECT_LE(entry->compressed.size(), test::deflated_like_libzip(c.bytes, 6).size() + 64 * pieces);
    // Room for it was set aside at once: an entry that had to move as it grew would have more.
    EXPECT_LE(entry->compressed.capacity(), c.bytes.size() + c.bytes.size() / 1000 + 1024);
  }
}

// A single thread compresses the entry in several waves of pieces, a few threads in fewer, all of them
// in one: the stream is the same.
TEST(DeflatedEntry, TheStreamDoesNotDependOnHowManyThreadsCompressIt) {
  const std::vector<std::uint8_t> bytes = echoing_noise(9 * kDeflatePieceBytes + 777);
  const auto everywhere = deflate_entry("big.bin", bytes, 6);
  ASSERT_TRUE(everywhere) << everywhere.error().text();
  ASSERT_EQ(inflated(everywhere->compressed, bytes.size()), bytes);
  for (const int threads : {1, 2, 3}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    tbb::task_arena arena(threads);
    const auto entry = arena.execute([&] { return deflate_entry("big.bin", bytes, 6); });
    ASSERT_TRUE(entry) << entry.error().text();
    EXPECT_EQ(entry->crc, everywhere->crc);
    EXPECT_EQ(entry->compressed, everywhere->compressed);
  }
}

}  // namespace
}  // namespace lv_ora
