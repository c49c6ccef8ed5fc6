/*
 * Saves documents to a fresh folder and examines what is on disk afterwards. The successful saves
 * are read back with the archive probe: raw local headers for the byte layout, and unpacked
 * entries for contents and compression. The failing saves are judged by what they leave alone: the
 * old destination must keep its text, and the folder listing must show no temporary file. Further
 * tests cover a pipe at the destination and several threads that save into one folder.
 */
#include "lv_ora/writer.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include "archive_probe.hpp"
#include "lv_engine/png_read.hpp"
#include "lv_ora/composite.hpp"
#include "test_archives.hpp"
#include "test_rasters.hpp"
#include "text_bytes.hpp"

namespace lv_ora {
namespace {

namespace fs = std::filesystem;
using test::filled;
using test::generated;
using test::layer_of;
using test::Rgba;

class Writer : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing Xs in place, so `pattern` holds the name of the real folder
    // afterwards.
    std::string pattern = ::testing::TempDir() + "lv_ora_writer_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Hidden files are listed too, so a temporary file left behind shows up in a comparison with the
  // expected names.
  std::set<std::string> names_in_dir() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }

  // The stream is a temporary, so the text is flushed and the file closed before this returns.
  void put(const fs::path& path, const std::string& text) const {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string text_of(const fs::path& path) const {
    const auto bytes = test::file_bytes(path);
    return {bytes.begin(), bytes.end()};
  }

  fs::path dir_;
};

// A canvas with an opaque picture and a half-transparent annotation layer reaching down the left side.
Document two_layers(std::uint32_t width, std::uint32_t height) {
  Document document{width, height, {}};
  // The casts keep the low eight bits, so the colours wrap: x = 40 gives 280, stored as 24.
  document.layers.push_back(layer_of(generated(width, height, [](std::uint32_t x, std::uint32_t y) {
    return Rgba{std::uint8_t(x * 7), std::uint8_t(y * 3), 200, 255};
  })));
  document.layers.back().name = "Background";
  // Covers rows 40 to 139 and columns 5 to 14. On a canvas of 40 rows or fewer, as in several
  // tests, the layer lies wholly outside, but it is still stored as an entry.
  document.layers.push_back(layer_of(filled(10, 100, {255, 0, 0, 128}), 5, 40));
  document.layers.back().name = "Annotations";
  return document;
}

// Gives an empty raster when the PNG cannot be read, so that a broken picture fails the caller's
// comparison of pixels or sizes.
lv_engine::Raster decoded(const std::vector<std::uint8_t>& png) {
  auto reader = lv_engine::PngReader::open(png);
  if (!reader) return {};
  auto pixels = reader->read_pixels();
  return pixels ? std::move(*pixels) : lv_engine::Raster{};
}

using test::bytes_of;

TEST_F(Writer, MimetypeIsStoredFirstAtTheVeryStart) {
  const fs::path destination = dir_ / "Pic.ora";
  ASSERT_TRUE(write(destination, two_layers(40, 30)));
  const std::vector<std::uint8_t> archive = test::file_bytes(destination);
  // A local header has 30 fixed bytes, then come the name `mimetype` with 8 and the content
  // `image/openraster` with 16, 54 in all. This has to be an ASSERT, since the lines below index
  // into those bytes.
  ASSERT_GE(archive.size(), 54u);
  const std::string start(archive.begin(), archive.begin() + 54);
  EXPECT_EQ(start.substr(0, 4), "PK\x03\x04");
  EXPECT_EQ(archive[8], 0) << "stored";
  EXPECT_EQ(archive[9], 0);
  // Two little-endian 16-bit fields: the name length at offset 26 and the extra field length at
  // 28. The explicit length of 4 keeps the NUL bytes in the expected string.
  EXPECT_EQ(start.substr(26, 4), std::string("\x08\0\0\0", 4)) << "name length 8, no extra field";
  // Holds only if nothing stands between the header, the name and the stored content, which puts
  // the type at the fixed offset 38 where programs that recognise files look for it.
  EXPECT_EQ(start.substr(30), "mimetypeimage/openraster");
}

TEST_F(Writer, EntriesInOrderWithFixedTimesAndAttributes) {
  const fs::path destination = dir_ / "Pic.ora";
  const Document document = two_layers(40, 150);
  const std::string json = R"({"version":1})";
  const std::string source(5000, 'x');
  // The entries view `json` and `source` without owning them, so both strings must outlive the
  // save. Extras are stored as they are: the bytes named source.png here are no picture.
  const ExtraEntry extras[] = {{"lorvane/document.json", bytes_of(json)},
                               {"lorvane/source.png", bytes_of(source)}};
  ASSERT_TRUE(write_with_extras(destination, document, extras));

  const std::vector<std::string> order{"mimetype",
                                       "stack.xml",
                                       "data/layer0.png",
                                       "data/layer1.png",
                                       "mergedimage.png",
                                       "Thumbnails/thumbnail.png",
                                       "lorvane/document.json",
                                       "lorvane/source.png"};
  const auto headers = test::local_headers(test::file_bytes(destination));
  ASSERT_EQ(headers.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(headers[i].name, order[i]);
    // 0 is stored and 8 is deflate; only the mimetype, entry 0, is stored.
    EXPECT_EQ(headers[i].method, i == 0 ? 0 : 8) << order[i];
    EXPECT_EQ(headers[i].dos_time, 0) << order[i];
    // The DOS date packs year since 1980, month and day into 7, 4 and 5 bits: 0x0021 is year 0,
    // month 1, day 1, thus 1 January 1980. With a fixed time, saving the same document later does
    // not change these fields.
    EXPECT_EQ(headers[i].dos_date, 0x0021) << order[i];
    EXPECT_EQ(headers[i].extra_length, 0) << order[i] << ": no ZIP64 or other extra field";
    EXPECT_EQ(headers[i].flags & 0x08, 0) << order[i] << ": sizes in the header, no data descriptor";
  }

  const auto entries = test::entries(destination);
  ASSERT_EQ(entries.size(), order.size());
  for (const auto& e : entries) {
    EXPECT_EQ(e.opsys, ZIP_OPSYS_UNIX) << e.name;
    // The upper 16 bits of the attributes hold the Unix mode, here a regular file with permissions
    // 0644.
    EXPECT_EQ(e.attributes, 0100644u << 16) << e.name;
  }
  EXPECT_EQ(std::string(entries[0].bytes.begin(), entries[0].bytes.end()), "image/openraster");
  EXPECT_EQ(std::string(entries[1].bytes.begin(), entries[1].bytes.end()), stack_xml(document));
  // Entry 2 is data/layer0.png, the topmost layer, which is the last one in the document. PNG is
  // lossless, so the decoded pixels can be compared exactly.
  EXPECT_EQ(decoded(entries[2].bytes).rgba, document.layers[1].pixels.rgba) << "top layer first";
  EXPECT_EQ(decoded(entries[3].bytes).rgba, document.layers[0].pixels.rgba);
  EXPECT_EQ(decoded(entries[4].bytes).rgba, composite(document).rgba);
  EXPECT_EQ(decoded(entries[5].bytes).rgba, composite(document).rgba)
      << "a small canvas is its own thumbnail";
  EXPECT_EQ(std::string(entries[6].bytes.begin(), entries[6].bytes.end()), json);
  EXPECT_EQ(std::string(entries[7].bytes.begin(), entries[7].bytes.end()), source);
  // The destination alone is left, so the temporary file is gone after a successful save.
  EXPECT_EQ(names_in_dir(), std::set<std::string>{"Pic.ora"});
}

TEST_F(Writer, EveryEntryButTheMimetypeIsDeflatedAtLevel6) {
  const fs::path destination = dir_ / "Pic.ora";
  const std::vector<std::uint8_t> json = test::wordy_text(100'000);
  const ExtraEntry extras[] = {{"lorvane/document.json", json}};
  // Noise makes the layer's PNG long enough for the compressor's memory level to show in its output.
  Document document = two_layers(300, 200);
  document.layers[0].pixels = generated(300, 200, [](std::uint32_t x, std::uint32_t y) {
    // Multiplication binds tighter than ^, so two scrambled products are mixed, each wrapping at
    // 32 bits. The result looks like noise but is the same on each run.
    const std::uint32_t h = (x * 2654435761u) ^ (y * 40503u + 12345u) * 2246822519u;
    return Rgba{std::uint8_t(h), std::uint8_t(h >> 8), std::uint8_t(h >> 16), 255};
  });
  ASSERT_TRUE(write_with_extras(destination, document, extras));

  const auto headers = test::local_headers(test::file_bytes(destination));
  const auto entries = test::entries(destination);
  ASSERT_EQ(entries.size(), 7u);
  ASSERT_EQ(headers.size(), entries.size());
  // Starts at 1 to pass over the mimetype, which is stored and checked after the loop.
  for (std::size_t i = 1; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].name);
    EXPECT_TRUE(entries[i].intact) << "size or checksum differs from the directory";
    EXPECT_EQ(headers[i].flags & 0x06, 0) << "the level bits say normal compression";
    // Compares the compressed bytes themselves, so another level or other compressor settings
    // would show up even though the entry still unpacked correctly.
    EXPECT_EQ(entries[i].compressed, test::deflated_like_libzip(entries[i].bytes, 6));
  }
  EXPECT_TRUE(entries[0].intact);
  EXPECT_EQ(entries[0].compressed, entries[0].bytes) << "the mimetype is stored";
}

// A layer handed over already encoded is stored as those bytes, not encoded again; an extra holding the
// very same bytes is the same compressed data under its own name.
TEST_F(Writer, ALayerGivenAsPngIsStoredAsGivenAndSharedWithAnExtraOfTheSameBytes) {
  const fs::path destination = dir_ / "Given.ora";
  Document document = two_layers(300, 200);
  const auto given =
      std::make_shared<const std::vector<std::uint8_t>>(test::png_of(filled(3, 2, {1, 2, 3, 255})));
  // The encoded picture is 3x2 while the layer's pixels are still 300x200. This mismatch is what
  // lets the test tell the given bytes from a fresh encoding of the pixels.
  document.layers[0].png = given;
  const std::vector<std::uint8_t> copy = *given;  // equal bytes elsewhere in memory: compressed on its own
  // The first extra views the very memory the layer's PNG is in, the second an equal copy at
  // another address. Both ways must give the same compressed bytes.
  const ExtraEntry extras[] = {{"lorvane/source.png", *given}, {"lorvane/copy.png", copy}};
  ASSERT_TRUE(write_with_extras(destination, document, extras));

  const auto entries = test::entries(destination);
  ASSERT_EQ(entries.size(), 8u);
  // Layer 0 is the bottom one, so it comes second as data/layer1.png at index 3, after mimetype,
  // stack.xml and data/layer0.png. The extras follow the merged picture and the thumbnail, at 6
  // and 7.
  for (const std::size_t i : {3u, 6u, 7u}) {
    SCOPED_TRACE(entries[i].name);
    EXPECT_TRUE(entries[i].intact);
    EXPECT_EQ(entries[i].bytes, *given);
    EXPECT_EQ(entries[i].compressed, test::deflated_like_libzip(*given, 6));
  }
  EXPECT_EQ(entries[3].name, "data/layer1.png");
  EXPECT_EQ(entries[6].name, "lorvane/source.png");
  EXPECT_EQ(entries[7].name, "lorvane/copy.png");
}

TEST_F(Writer, EmptyStackStillHasMergedPictureAndThumbnail) {
  const fs::path destination = dir_ / "Empty.ora";
  ASSERT_TRUE(write(destination, Document{600, 300, {}}));
  const auto entries = test::entries(destination);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[2].name, "mergedimage.png");
  const lv_engine::Raster merged = decoded(entries[2].bytes);
  EXPECT_EQ(merged.width, 600u);
  // With no layers the merged picture is fully transparent, and its colour bytes are zero as well.
  EXPECT_EQ(merged.rgba, std::vector<std::uint8_t>(600 * 300 * 4, 0));
  EXPECT_EQ(entries[3].name, "Thumbnails/thumbnail.png");
  const lv_engine::Raster small = decoded(entries[3].bytes);
  // The longer side is brought down to 256 and the other follows: 300 * 256 / 600 = 128.
  EXPECT_EQ(small.width, 256u);
  EXPECT_EQ(small.height, 128u);
}

TEST_F(Writer, RefusalsTouchNoFile) {
  const std::string json = "{}";
  const struct {
    std::string what;
    Document document;
    // Names are checked in the order given and the first clash is reported: after the harmless
    // ok.json it is data/x.json, not stack.xml. The name with a NUL gives its length of 14;
    // otherwise it would end there and be the plain reserved name.
    std::vector<std::string> extras;
    std::string error;
  } cases[] = {
      {"zero width", Document{0, 100, {}}, {}, "invalid OpenRaster file: canvas has zero size"},
      {"zero height", Document{100, 0, {}}, {}, "invalid OpenRaster file: canvas has zero size"},
      {"layer folder",
       two_layers(4, 4),
       {"ok.json", "data/x.json", "stack.xml"},
       "invalid OpenRaster file: extra entry data/x.json clashes with OpenRaster"},
      {"thumbnail folder",
       two_layers(4, 4),
       {"Thumbnails/a.png"},
       "invalid OpenRaster file: extra entry Thumbnails/a.png clashes with OpenRaster"},
      {"stack",
       two_layers(4, 4),
       {"stack.xml"},
       "invalid OpenRaster file: extra entry stack.xml clashes with OpenRaster"},
      {"mimetype",
       two_layers(4, 4),
       {"mimetype"},
       "invalid OpenRaster file: extra entry mimetype clashes with OpenRaster"},
      {"NUL hiding a reserved name",
       two_layers(4, 4),
       {std::string("mimetype\0.json", 14)},
       "invalid OpenRaster file: extra entry name contains a NUL byte"},
      {"merged",
       two_layers(4, 4),
       {"mergedimage.png"},
       "invalid OpenRaster file: extra entry mergedimage.png clashes with OpenRaster"},
      {"empty layer",
       Document{4, 4, {layer_of(lv_engine::Raster{})}},
       {},
       "invalid OpenRaster file: layer image has zero size"},
      {"layer buffer short of its size",
       Document{4, 4, {layer_of(lv_engine::Raster{2, 2, {1, 2, 3}})}},
       {},
       "invalid OpenRaster file: layer image data does not match its size"},
  };
  const fs::path destination = dir_ / "Keep.ora";
  // An existing file with known text shows whether a refused save opened, shortened or replaced
  // the destination.
  put(destination, "old content");
  for (const auto& c : cases) {
    std::vector<ExtraEntry> extras;
    for (const auto& name : c.extras) extras.push_back({name, bytes_of(json)});
    const auto written = write_with_extras(destination, c.document, extras);
    ASSERT_FALSE(written) << c.what;
    EXPECT_EQ(written.error().text(), c.error) << c.what;
    EXPECT_EQ(text_of(destination), "old content") << c.what;
    EXPECT_EQ(names_in_dir(), std::set<std::string>{"Keep.ora"}) << c.what;
  }
}

TEST_F(Writer, NamesCloseToReservedOnesAreAccepted) {
  const std::string json = "{}";
  // Reserved names are matched exactly and with regard to case, so another spelling of a folder or
  // a longer file name does not clash.
  const ExtraEntry extras[] = {
      {"Data/x.json", bytes_of(json)}, {"stack.xml2", bytes_of(json)}, {"thumbnails/a.png", bytes_of(json)}};
  ASSERT_TRUE(write_with_extras(dir_ / "Ok.ora", two_layers(4, 4), extras));
  EXPECT_EQ(test::entries(dir_ / "Ok.ora").back().name, "thumbnails/a.png");
}

TEST_F(Writer, PathWithNulIsRefused) {
  // A call that takes a C string would stop at the NUL and use `a.ora`. The empty folder at the
  // end shows that no such file was made.
  const std::string raw = (dir_ / "a.ora").string() + std::string("\0.png", 5);
  const auto written = write(fs::path(raw), two_layers(4, 4));
  ASSERT_FALSE(written);
  EXPECT_TRUE(std::holds_alternative<OraError::Io>(written.error().value())) << written.error().text();
  EXPECT_TRUE(names_in_dir().empty());
}

TEST_F(Writer, FailedWriteKeepsTheOldDestinationAndLeavesNoTemporaryFile) {
  const fs::path destination = dir_ / "Keep.ora";
  put(destination, "old content");
  // A size limit makes the archive's own writes fail half way, as a full disk would.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. Once it is
  // ignored, the write itself fails with the error expected below.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Lowers only the soft limit; the hard one stays as it was, so the process may raise the soft
  // limit again afterwards.
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto written = write(destination, two_layers(300, 200));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // The limit and the signal handling belong to the whole process. Both are put back before the
  // first assertion on the result, since a failed ASSERT returns at once and would leave them in
  // force for later tests.
  std::signal(SIGXFSZ, previous);

  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().text(), "I/O error: File too large");
  EXPECT_EQ(text_of(destination), "old content");
  EXPECT_EQ(names_in_dir(), std::set<std::string>{"Keep.ora"});
}

TEST_F(Writer, FailedRenameLeavesNoTemporaryFile) {
  const fs::path destination = dir_ / "Folder.ora";
  // A file cannot be renamed onto a folder, so the destination itself makes the save fail.
  fs::create_directory(destination);
  // Shows at the end that the folder's content survived the failed save.
  put(destination / "inside", "x");
  const auto written = write(destination, two_layers(4, 4));
  ASSERT_FALSE(written);
  EXPECT_TRUE(std::holds_alternative<OraError::Io>(written.error().value())) << written.error().text();
  EXPECT_EQ(names_in_dir(), std::set<std::string>{"Folder.ora"});
  EXPECT_EQ(text_of(destination / "inside"), "x");
}

TEST_F(Writer, MissingFolderIsAnIoError) {
  const auto written = write(dir_ / "absent" / "x.ora", two_layers(4, 4));
  ASSERT_FALSE(written);
  // The parent folder is not created on the way; the system's own message is passed on.
  EXPECT_EQ(written.error().text(), "I/O error: No such file or directory");
}

TEST_F(Writer, PipeAtTheDestinationIsReplacedNotOpened) {
  const fs::path destination = dir_ / "Pipe.ora";
  // Opening a pipe for writing waits until somebody reads it, so a save that opened the
  // destination would hang here.
  ASSERT_EQ(::mkfifo(destination.c_str(), 0600), 0);
  ASSERT_TRUE(write(destination, two_layers(4, 4)));
  // symlink_status does not follow links, so the check is on the destination itself.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(destination)));
  // Two layers and the four entries that an empty document has as well.
  EXPECT_EQ(test::entries(destination).size(), 6u);
}

TEST_F(Writer, ConcurrentSavesIntoOneFolderDoNotMeet) {
  const Document document = two_layers(16, 16);
  const auto save_many = [&](const fs::path& destination, bool* ok) {
    // After a first failure the && skips the remaining saves and the flag stays false.
    for (int i = 0; i < 8; ++i) *ok = *ok && write(destination, document).has_value();
  };
  // Each thread writes its own bool, and the flags are read only after the joins, so they need no
  // lock.
  bool ok[4] = {true, true, true, true};
  std::vector<std::thread> savers;
  // Odd threads save to A.ora and even ones to B.ora, so each destination has two threads racing
  // for it. All four share one process id, so that id alone cannot keep their temporary files
  // apart.
  for (int t = 0; t < 4; ++t) savers.emplace_back(save_many, dir_ / (t % 2 ? "A.ora" : "B.ora"), &ok[t]);
  for (auto& s : savers) s.join();
  for (bool o : ok) EXPECT_TRUE(o);
  // The two destinations are all that remains of 32 saves, and the checks that follow find both
  // archives complete.
  EXPECT_EQ(names_in_dir(), (std::set<std::string>{"A.ora", "B.ora"}));
  EXPECT_EQ(test::entries(dir_ / "A.ora").size(), 6u);
  EXPECT_EQ(test::entries(dir_ / "B.ora").size(), 6u);
}

}  // namespace
}  // namespace lv_ora
