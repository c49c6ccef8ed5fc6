// Archives as other programs see them: Python's zipfile module, libxml2's checker and a PNG header
// reader stand in for the painting programs that open OpenRaster files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "lv_ora/writer.hpp"
#include "lv_test/child_run.hpp"
#include "test_rasters.hpp"

namespace lv_ora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

class OtherReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {kPython, kXmllint}) {
      ASSERT_EQ(::access(tool, X_OK), 0) << tool << " is missing: run scripts/install-deps";
    }
    std::string pattern = ::testing::TempDir() + "lv_ora_readers_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  lv_test::ChildRun run(const std::vector<std::string>& argv) const {
    const lv_test::ChildRun run = lv_test::run_child(argv, 60s);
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
  document.layers.back().name = "Tom & \"Jerry\" <1>\t'x'";
  const fs::path archive = dir_ / "Pic.ora";
  ASSERT_TRUE(write(archive, document));

  const auto listing = run({kPython, "-m", "zipfile", "-l", archive.string()});
  std::istringstream lines(listing.output);
  std::string heading, first;
  std::getline(lines, heading);
  std::getline(lines, first);
  EXPECT_EQ(first.substr(0, first.find(' ')), "mimetype") << listing.output;

  const fs::path unpacked = dir_ / "unpacked";
  run({kPython, "-m", "zipfile", "-e", archive.string(), unpacked.string()});
  run({kXmllint, "--noout", (unpacked / "stack.xml").string()});

  const auto headers = run({kPython, "-c", kPngHeaders, archive.string(), "data/layer0.png",
                            "data/layer1.png", "mergedimage.png", "Thumbnails/thumbnail.png"});
  EXPECT_EQ(headers.output,
            "data/layer0.png 50 20 8 6\n"
            "data/layer1.png 700 350 8 6\n"
            "mergedimage.png 700 350 8 6\n"
            "Thumbnails/thumbnail.png 256 128 8 6\n");
}

}  // namespace
}  // namespace lv_ora
