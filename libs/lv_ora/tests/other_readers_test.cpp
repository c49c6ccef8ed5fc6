// Archives as other programs see them: Python's zipfile module, libxml2's checker and a PNG header
// reader stand in for the painting programs that open OpenRaster files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lv_ora/reader.hpp"
#include "lv_ora/writer.hpp"
#include "lv_test/child_run.hpp"
#include "test_rasters.hpp"

namespace lv_ora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Absolute paths, because SetUp checks these very files with access() and the tests then start
// them as argv[0], with no search through PATH.
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kXmllint = "/usr/bin/xmllint";

// Width, height, bit depth and colour type from each PNG's header, one line per entry.
constexpr const char* kPngHeaders = R"(
import struct, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for name in sys.argv[2:]:
        head = z.read(name)[:26]
        assert head[:8] == b'\x89PNG\r\n\x1a\n' and head[12:16] == b'IHDR', name
        w, h, depth, colour = struct.unpack('>IIBB', head[16:26])
        print(name, w, h, depth, colour)
)";

// Gives each test a fresh directory of its own and a way to run the outside tools in it. A missing
// tool fails the test instead of skipping it.
class OtherReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {kPython, kXmllint}) {
      ASSERT_EQ(::access(tool, X_OK), 0) << tool << " is missing: run scripts/install-deps";
    }
    // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
    // real directory name afterwards.
    std::string pattern = ::testing::TempDir() + "lv_ora_readers_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // TearDown runs even when SetUp failed, and dir_ is still empty if a tool was missing or the
    // directory could not be made.
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  lv_test::ChildRun run(const std::vector<std::string>& argv) const {
    const lv_test::ChildRun run = lv_test::run_child(argv, 60s);
    // EXPECT and not ASSERT, since ASSERT can only be used in functions that return void. A failed
    // tool is therefore recorded with its output, and the caller goes on. The message reads
    // argv[1], so a command needs at least one argument.
    EXPECT_EQ(run.exit_code, 0) << argv[0] << " " << argv[1] << "\n" << run.output;
    return run;
  }

  fs::path dir_;
};

TEST_F(OtherReaders, ZipfileXmllintAndPngHeadersAgree) {
  Document document{700, 350, {}};
  document.layers.push_back(test::layer_of(test::filled(700, 350, {20, 40, 60, 255})));
  document.layers.back().name = "Background";
  document.layers.push_back(test::layer_of(test::filled(50, 20, {255, 0, 0, 255}), 10, 10));
  // The ampersand, quotes, angle brackets and tab have to be escaped in stack.xml; xmllint below
  // rejects the file if the markup is broken by them.
  document.layers.back().name = "Tom & \"Jerry\" <1>\t'x'";
  const fs::path archive = dir_ / "Pic.ora";
  ASSERT_TRUE(write(archive, document));

  const auto listing = run({kPython, "-m", "zipfile", "-l", archive.string()});
  std::istringstream lines(listing.output);
  // The listing starts with a heading line, so the second line is the first entry. OpenRaster
  // wants mimetype in that place.
  std::string heading, first;
  std::getline(lines, heading);
  std::getline(lines, first);
  EXPECT_EQ(first.substr(0, first.find(' ')), "mimetype") << listing.output;

  const fs::path unpacked = dir_ / "unpacked";
  run({kPython, "-m", "zipfile", "-e", archive.string(), unpacked.string()});
  run({kXmllint, "--noout", (unpacked / "stack.xml").string()});

  // Layers are numbered from the top, so the one added last is layer0. Each line ends in bit depth
  // 8 and colour type 6, which is RGBA. The thumbnail fits the 700x350 picture into 256 pixels of
  // width: 350 * 256 / 700 = 128.
  const auto headers = run({kPython, "-c", kPngHeaders, archive.string(), "data/layer0.png",
                            "data/layer1.png", "mergedimage.png", "Thumbnails/thumbnail.png"});
  EXPECT_EQ(headers.output,
            "data/layer0.png 50 20 8 6\n"
            "data/layer1.png 700 350 8 6\n"
            "mergedimage.png 700 350 8 6\n"
            "Thumbnails/thumbnail.png 256 128 8 6\n");
}

// An entry long enough to be compressed in pieces still reads back whole, checksum and all.
TEST_F(OtherReaders, ALargeEntryReadsBackInZipfileAndOurReader) {
  // Each run of 3000 bytes starts with 1000 bytes of noise, followed by 2000 bytes of a slow ramp
  // in which a value repeats seven times. The entry thus mixes data that hardly compresses with
  // data that compresses well. The fixed seed keeps it the same on every run.
  std::vector<std::uint8_t> large(3'000'000);
  std::uint32_t state = 3;
  for (std::size_t i = 0; i < large.size(); ++i) {
    state = state * 1103515245u + 12345u;
    large[i] = i % 3000 < 1000 ? std::uint8_t(state >> 24) : std::uint8_t(i / 7);
  }
  const ExtraEntry extras[] = {{"lorvane/source.bin", large}};
  const fs::path archive = dir_ / "Large.ora";
  ASSERT_TRUE(write_with_extras(archive, Document{20, 10, {}}, extras));

  const fs::path plain = dir_ / "large.bin";
  // The temporary stream closes at the end of this statement, so the bytes are on file before
  // Python opens it.
  std::ofstream(plain, std::ios::binary).write(reinterpret_cast<const char*>(large.data()), large.size());
  constexpr const char* kCompare = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    print(z.testzip(), z.read(sys.argv[2]) == open(sys.argv[3], 'rb').read())
)";
  // testzip gives None when no entry has a bad checksum; True means the unpacked bytes equal the
  // plain copy.
  EXPECT_EQ(run({kPython, "-c", kCompare, archive.string(), "lorvane/source.bin", plain.string()}).output,
            "None True\n");
  // The size limit is exactly the entry's length, which must still be accepted. The result has two
  // levels: the outer one carries an error, the inner one may hold no bytes, so both are checked
  // before the comparison.
  auto read = read_extra(archive, "lorvane/source.bin", large.size());
  ASSERT_TRUE(read) << read.error().text();
  ASSERT_TRUE(*read);
  EXPECT_EQ(**read, large);
}

}  // namespace
}  // namespace lv_ora
