/*
 * Builds small OpenRaster archives in a scratch folder, damages some of them, and checks what the
 * reader makes of them: the merged picture, the canvas size, an extra entry or the whole document.
 * Most tests walk a table of cases: write_zip writes the entries, patch_entry may then falsify a
 * header field or the data, and the answer or the error text is compared exactly. Patching works
 * on the finished file, so it has to follow the writing. The last two tests differ: one writes a
 * document and reads it back, the other opens files from the fixtures folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "budgeted_reader.hpp"
#include "lv_ora/composite.hpp"
#include "lv_ora/reader.hpp"
#include "lv_ora/writer.hpp"
#include "test_archives.hpp"
#include "test_pngs.hpp"
#include "test_rasters.hpp"

namespace lv_ora {
namespace {

using test::filled;
using test::png_header_only;
using test::png_of;
using test::text_bytes;
using test::ZipEntry;

using test::kLimits;
// The two layers lie side by side on the 4 x 2 canvas: `top.png` is drawn at x = 2 and
// `bottom.png` at 0, each 2 x 2 pixels in the tests that supply them. They do not overlap, so each
// keeps its own colour in the composited result.
const std::string kStack =
    R"(<image w="4" h="2"><stack><layer src="top.png" x="2"/><layer src="bottom.png"/></stack></image>)";

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A field of entry `name`, in its local header and in the directory, overwritten with `value`; for
// `data`, the first compressed bytes, which then no longer inflate.
enum class Field { size, crc, data };

// Finds the headers by scanning the raw bytes for their signatures. The name is compared only over
// its own length, so `name` must not be the start of another entry's name, or both get patched. A
// name that matches nothing leaves the contents as they were, without a failure.
void patch_entry(const std::filesystem::path& path, const std::string& name, Field field,
                 std::uint32_t value) {
  auto bytes = file_bytes(path);
  // The four bytes go in as the host holds them, while ZIP fields are little-endian, so this
  // relies on a little-endian machine.
  const auto patch = [&](std::size_t at) { std::memcpy(bytes.data() + at, &value, 4); };
  // 46 is the fixed length of a directory header, the longer of the two kinds, so the bound keeps
  // the fixed fields used below inside the buffer.
  for (std::size_t i = 0; i + 46 < bytes.size(); ++i) {
    const bool local = std::memcmp(bytes.data() + i, "PK\3\4", 4) == 0;
    const bool central = std::memcmp(bytes.data() + i, "PK\1\2", 4) == 0;
    const std::size_t name_at = local ? i + 30 : i + 46;
    if ((!local && !central) || std::memcmp(bytes.data() + name_at, name.data(), name.size()) != 0) continue;
    if (field == Field::size) {
      // The uncompressed size, changed in both headers alike so that they never contradict each
      // other. The compressed size keeps its true value, and the data can still be found and
      // inflated.
      patch(local ? i + 22 : i + 24);
    } else if (field == Field::crc) {
      patch(local ? i + 14 : i + 16);
    } else if (local) {
      // The data begins after the name and the extra field, whose length stands at 28. When the
      // first byte becomes 0xFF, both of deflate's block type bits are 1, a reserved value, so
      // inflating fails at the first block. A directory header has no data behind it and is left
      // alone.
      patch(name_at + name.size() + (bytes[i + 28] | bytes[i + 29] << 8));
    }
  }
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the caller opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Success becomes "ok", which matches none of the expected errors, so a read that unexpectedly
// succeeds fails the comparison with a readable difference.
std::string error_of(const std::expected<lv_engine::Raster, OraError>& read) {
  return read ? "ok" : read.error().text();
}

TEST(OraMerged, StoredPictureIsTakenWhenUsableElseTheLayers) {
  const auto merged = filled(4, 2, {9, 9, 9, 255});
  // Gives each case the same sound stack and appends the merged picture, if there is one, so the
  // cases differ in that entry alone.
  const auto layers = [](std::vector<ZipEntry> extra) {
    std::vector<ZipEntry> entries = {{"stack.xml", text_bytes(kStack)},
                                     {"top.png", png_of(filled(2, 2, {0, 0, 255, 255}))},
                                     {"bottom.png", png_of(filled(2, 2, {255, 0, 0, 255}))}};
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
  };
  // What the layers give: red from `bottom.png` in columns 0 and 1, blue from `top.png` in columns
  // 2 and 3. The merged picture is grey, so the pixels tell which source was used.
  const auto composited = test::generated(4, 2, [](std::uint32_t x, std::uint32_t) {
    return x < 2 ? test::Rgba{255, 0, 0, 255} : test::Rgba{0, 0, 255, 255};
  });
  const struct {
    const char* what;
    std::vector<ZipEntry> entries;
    const lv_engine::Raster* expected;
  } cases[] = {
      {"usable merged picture", layers({{"mergedimage.png", png_of(merged)}}), &merged},
      {"no merged picture", layers({}), &composited},
      {"merged picture that is no PNG", layers({{"mergedimage.png", text_bytes("GIF89a")}}), &composited},
      {"damaged merged picture", layers({{"mergedimage.png", png_header_only(4, 2)}}), &composited},
  };
  test::Scratch scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::write_zip(scratch.path("a.ora"), c.entries);
    const auto read = read_merged(scratch.path("a.ora"), kLimits);
    // An unusable merged picture must not surface as an error as long as the layers can stand in
    // for it.
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->width, c.expected->width);
    EXPECT_EQ(read->height, c.expected->height);
    EXPECT_EQ(read->rgba, c.expected->rgba);
  }
}

// The stored merged picture is decoded while it is being inflated; its data may be damaged past the
// point the decoding has reached, and its headers may understate it, which makes it damaged too.
TEST(OraMerged, StoredPictureIsReadUnlessDamaged) {
  // Noise, so that its PNG is long enough to be inflated in many pieces.
  const auto merged = test::generated(400, 400, [](std::uint32_t x, std::uint32_t y) {
    // Unsigned arithmetic wraps by definition, so the noise is the same on every run. It hardly
    // compresses: the three varying channels hold 400 x 400 x 3 = 480,000 bytes, which keeps the
    // PNG above the length asserted below.
    const std::uint32_t h = (x * 2654435761u) ^ (y * 40503u + 12345u) * 2246822519u;
    return test::Rgba{std::uint8_t(h), std::uint8_t(h >> 8), std::uint8_t(h >> 16), 255};
  });
  const auto png = png_of(merged);
  const auto composited = test::generated(4, 2, [](std::uint32_t x, std::uint32_t) {
    return x < 2 ? test::Rgba{255, 0, 0, 255} : test::Rgba{0, 0, 255, 255};
  });
  ASSERT_GT(png.size(), 256'000u) << "several pieces of 64 KiB";
  const std::vector<ZipEntry> entries = {{"stack.xml", text_bytes(kStack)},
                                         {"top.png", png_of(filled(2, 2, {0, 0, 255, 255}))},
                                         {"bottom.png", png_of(filled(2, 2, {255, 0, 0, 255}))},
                                         {"mergedimage.png", png}};
  // Room for the pixels once, not twice: a second decoding must not be charged on top of a first.
  const Limits one_picture{1'000'000, 256, 1'000'000};
  // The entry's true size is the length of the PNG, not of its pixels. The pixels take 400 x 400 x
  // 4 = 640,000 bytes of the 1,000,000 allowed; charged twice, they would need 1,280,000.
  const auto size = static_cast<std::uint32_t>(png.size());
  // The first case writes the true size back and shows that patching as such does no harm. An
  // understated size counts as damage even when only 100 bytes are hidden, while an overstated one
  // does not. The checksum case means that finished pixels may not be handed out before the end of
  // the entry has been checked.
  const struct {
    const char* what;
    Field field;
    std::uint32_t value;
    const lv_engine::Raster* expected;
  } cases[] = {
      {"sizes told right", Field::size, size, &merged},
      {"sizes understated", Field::size, size - 100, &composited},
      {"sizes understated down to nothing", Field::size, 0, &composited},
      {"sizes overstated", Field::size, size + 200'000, &merged},
      {"data damaged", Field::data, 0xFFFFFFFF, &composited},
      // Found only once every byte has been inflated, long after the decoding began.
      {"checksum wrong", Field::crc, 0x12345678, &composited},
  };
  test::Scratch scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::write_zip(scratch.path("a.ora"), entries);
    // The archive has just been written afresh, so each case carries its own patch and none of the
    // earlier ones.
    patch_entry(scratch.path("a.ora"), "mergedimage.png", c.field, c.value);
    const auto read = read_merged(scratch.path("a.ora"), one_picture);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->width, c.expected->width);
    EXPECT_EQ(read->rgba, c.expected->rgba);
  }
}

// Each refusal comes from a size read before the memory it names is taken: the pictures here would
// need gigabytes, the entries many times the budget.
TEST(OraMerged, BudgetsAreChargedBeforeTheMemoryIsTaken) {
  // 1 << 20 is 1,048,576 bytes. It bounds the size of an entry as well as the decoded pixels.
  const Limits small{1'000'000, 256, 1 << 20};
  // 8 MiB, eight times the budget, though deflated zeros take up only a few KiB in the archive.
  const std::vector<std::uint8_t> zeros(8 << 20, 0);
  // The layers all name the same entry, yet each is charged as a picture of its own: 400 x 400 x 4
  // = 640,000 bytes fit the budget once, while two need 1,280,000.
  const auto layer_stack = [](int count) {
    std::string xml = R"(<image w="600" h="600"><stack>)";
    for (int i = 0; i < count; ++i) xml += R"(<layer src="big.png"/>)";
    return text_bytes(xml + "</stack></image>");
  };
  // Unlike a damaged merged picture, one over the limit does not make way for the layers: the
  // first case has no stack.xml, yet the error names the picture's size. In the last case,
  // one-pixel layers at (-2000, 0) and (2000, 2000) give their group an extent of 4001 x 2001,
  // about 8 million pixels, although the canvas is only 9 x 9.
  const struct {
    const char* what;
    std::vector<ZipEntry> entries;
    bool bad_data;  // z.png cannot be read: only its size can refuse it
    Limits limits;
    std::string error;
  } cases[] = {
      {"merged picture with a huge header",
       {{"mergedimage.png", png_header_only(100000, 100000)}},
       false,
       kLimits,
       "limit exceeded: `mergedimage.png` is 100000x100000, over 1000000 pixels"},
      {"layer with a huge header",
       {{"stack.xml", text_bytes(R"(<image w="9" h="9"><stack><layer src="l.png"/></stack></image>)")},
        {"l.png", png_header_only(70000, 70000)}},
       false,
       kLimits,
       "limit exceeded: `l.png` is 70000x70000, over 1000000 pixels"},
      {"compressed entry far beyond the budget",
       {{"stack.xml", text_bytes(R"(<image w="9" h="9"><stack><layer src="z.png"/></stack></image>)")},
        {"z.png", zeros}},
       true,
       small,
       "limit exceeded: entry `z.png` is too large"},
      {"stack.xml beyond the budget",
       {{"stack.xml", zeros}},
       false,
       small,
       "limit exceeded: entry `stack.xml` is too large"},
      {"layers that fit alone but not together",
       {{"stack.xml", layer_stack(2)}, {"big.png", png_of(filled(400, 400, {1, 2, 3, 4}))}},
       false,
       Limits{1'000'000, 256, 1 << 20},
       "limit exceeded: decoded pixel data exceeds the memory limit"},
      {"a group too large to draw",
       {{"stack.xml", text_bytes(R"(<image w="9" h="9"><stack opacity="0.5"><layer src="p.png" x="-2000"/>)"
                                 R"(<layer src="p.png" x="2000" y="2000"/></stack></image>)")},
        {"p.png", png_of(filled(1, 1, {1, 2, 3, 4}))}},
       false,
       kLimits,
       "limit exceeded: group '' is too large to rasterize"},
  };
  test::Scratch scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::write_zip(scratch.path("a.ora"), c.entries);
    // A reader that began to inflate z.png before looking at its declared size would run into the
    // broken data and report another error.
    if (c.bad_data) patch_entry(scratch.path("a.ora"), "z.png", Field::data, 0xFFFFFFFF);
    EXPECT_EQ(error_of(read_merged(scratch.path("a.ora"), c.limits)), c.error);
  }
}

// An entry that inflates past the size its headers declare is damaged, whatever it holds and wherever
// it stands: the read stops at the first byte past that size, within every budget.
TEST(OraMerged, EntriesHoldingMoreThanTheyDeclareAreDamaged) {
  const std::string one_layer = R"(<image w="9" h="9"><stack><layer src="z.png"/></stack></image>)";
  const std::vector<std::uint8_t> zeros(1 << 20, 0);
  // 40 bytes take in the PNG signature (8) and the whole header chunk (25), so the picture's
  // dimensions can be read before the declared data ends, 7 bytes into the next chunk. In the
  // third case z.png is sound, which leaves stack.xml as the only entry to complain about.
  const struct {
    const char* what;
    std::vector<ZipEntry> entries;
    const char* lying_entry;  // its sizes are patched to claim `declared` bytes
    std::uint32_t declared;
    std::string error;
  } cases[] = {
      {"a layer",
       {{"stack.xml", text_bytes(one_layer)}, {"z.png", zeros}},
       "z.png",
       100,
       "ZIP error: entry `z.png` holds more than the 100 bytes its header declares"},
      {"a layer that begins as a PNG",
       {{"stack.xml", text_bytes(one_layer)}, {"z.png", png_of(filled(600, 600, {1, 2, 3, 4}))}},
       "z.png",
       40,
       "ZIP error: entry `z.png` holds more than the 40 bytes its header declares"},
      {"stack.xml",
       {{"stack.xml", text_bytes(one_layer)}, {"z.png", png_of(filled(1, 1, {1, 2, 3, 4}))}},
       "stack.xml",
       10,
       "ZIP error: entry `stack.xml` holds more than the 10 bytes its header declares"},
      // Refused as damaged, the merged picture makes way for the layers, which are missing here.
      {"a merged picture",
       {{"mergedimage.png", png_of(filled(600, 600, {1, 2, 3, 4}))}},
       "mergedimage.png",
       40,
       "invalid OpenRaster file: missing stack.xml"},
  };
  test::Scratch scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::write_zip(scratch.path("a.ora"), c.entries);
    patch_entry(scratch.path("a.ora"), c.lying_entry, Field::size, c.declared);
    EXPECT_EQ(error_of(read_merged(scratch.path("a.ora"), kLimits)), c.error);
  }
}

TEST(OraMerged, FilesThatAreNoUsableArchiveAreRefused) {
  test::Scratch scratch;
  test::write_zip(scratch.path("whole.ora"), {{"stack.xml", text_bytes(kStack)}});
  const auto whole = file_bytes(scratch.path("whole.ora"));
  // Dropping 10 bytes cuts into the 22-byte record that ends an archive without a comment. An
  // archive is opened through that record, so the file no longer counts as one although its entry
  // is still complete.
  std::ofstream(scratch.path("cut.ora"), std::ios::binary)
      .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(whole.size() - 10));
  std::ofstream(scratch.path("empty.ora"), std::ios::binary);
  std::ofstream(scratch.path("text.ora")) << "just some text";
  // Opening a FIFO for reading normally blocks until somebody opens it for writing. Nobody does
  // here, so a reader that opened it plainly before checking the file type would hang this test
  // instead of failing it.
  ASSERT_EQ(::mkfifo(scratch.path("pipe.ora").c_str(), 0600), 0);
  std::filesystem::create_directory(scratch.path("dir.ora"));
  test::write_zip(scratch.path("nostack.ora"), {{"mimetype", text_bytes("image/openraster")}});

  // The NUL case needs its explicit length, 9 + 1 + 4 = 14, because a string built from the
  // literal alone would end at the NUL. A system call would cut the path there too and open
  // whole.ora, which exists, instead of the path asked for.
  const struct {
    std::string file;
    std::string error;
  } cases[] = {
      {"cut.ora", "ZIP error: Not a zip archive"},
      {"empty.ora", "ZIP error: Not a zip archive"},
      {"text.ora", "ZIP error: Not a zip archive"},
      {"pipe.ora", "I/O error: not a regular file"},
      {"dir.ora", "I/O error: Is a directory"},
      {"missing.ora", "I/O error: No such file or directory"},
      {std::string("whole.ora\0.txt", 14), "I/O error: path contains a NUL byte"},
      {"nostack.ora", "invalid OpenRaster file: missing stack.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(error_of(read_merged(scratch.path(c.file), kLimits)), c.error);
  }
}

TEST(OraCanvasSize, ReadFromStackXmlAlone) {
  // An empty `size` stands for every failure; canvas_size gives no reason. Numbers may have spaces
  // around them and a plus sign, but no fraction. Broken markup after the image does no harm
  // because reading has already stopped, while the unclosed `<y>` before it spoils the result even
  // though a proper image follows.
  const struct {
    const char* what;
    std::vector<ZipEntry> entries;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  } cases[] = {
      {"plain",
       {{"stack.xml", text_bytes(R"(<image w="640" h=" +480 "><stack/></image>)")}},
       std::pair{640u, 480u}},
      {"zero width is a size here",
       {{"stack.xml", text_bytes(R"(<image w="0" h="5"/>)")}},
       std::pair{0u, 5u}},
      {"prefixed, nested anywhere",
       {{"stack.xml", text_bytes(R"(<x><o:image w="3" h="4"/></x>)")}},
       std::pair{3u, 4u}},
      {"layers are never read",
       {{"stack.xml", text_bytes(R"(<image w="7" h="8"><stack><layer src="gone.png"/></stack></image>)")}},
       std::pair{7u, 8u}},
      {"no w", {{"stack.xml", text_bytes(R"(<image h="5"/>)")}}, std::nullopt},
      {"w not a number", {{"stack.xml", text_bytes(R"(<image w="5.5" h="5"/>)")}}, std::nullopt},
      {"no image", {{"stack.xml", text_bytes(R"(<stack/>)")}}, std::nullopt},
      {"what follows the image is never read",
       {{"stack.xml", text_bytes(R"(<image w="5" h="5"><</stack>)")}},
       std::pair{5u, 5u}},
      {"malformed before the image",
       {{"stack.xml", text_bytes(R"(<x><y></x><image w="5" h="5"/>)")}},
       std::nullopt},
      {"no stack.xml", {{"mimetype", text_bytes("image/openraster")}}, std::nullopt},
  };
  test::Scratch scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::write_zip(scratch.path("a.ora"), c.entries);
    EXPECT_EQ(canvas_size(scratch.path("a.ora")), c.size);
  }
  // A file that is no archive gives the same empty answer as an archive without a size.
  std::ofstream(scratch.path("text.ora")) << "not an archive";
  EXPECT_EQ(canvas_size(scratch.path("text.ora")), std::nullopt);
}

TEST(OraCanvasSize, ZeroWidthIsASizeButNoDocument) {
  test::Scratch scratch;
  test::write_zip(scratch.path("a.ora"),
                  {{"stack.xml", text_bytes(R"(<image w="0" h="5"><stack/></image>)")}});
  EXPECT_EQ(error_of(read_merged(scratch.path("a.ora"), kLimits)),
            "invalid OpenRaster file: <image> has no valid `w`");
}

TEST(OraExtra, EntriesAreStreamedWithinTheirCap) {
  std::vector<std::uint8_t> big(300'000);
  // 7 is odd, so the bytes run through all 256 values before they repeat: 0, 7, 14 and so on to
  // 252, then 3.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  test::Scratch scratch;
  const auto path = scratch.path("a.ora");
  test::write_zip(path, {{"lorvane/document.json", text_bytes("{}")}, {"lorvane/source.png", big}});

  std::vector<std::uint8_t> received;
  std::size_t pieces = 0;
  // The outer result tells whether the read went well, the inner value whether the entry was
  // there, hence the double test below. The cap equals the entry's size and is accepted, so it is
  // inclusive.
  const auto found =
      read_extra(path, "lorvane/source.png", big.size(), [&](std::span<const std::uint8_t> piece) {
        received.insert(received.end(), piece.begin(), piece.end());
        ++pieces;
        return std::expected<void, OraError>{};
      });
  ASSERT_TRUE(found && *found);
  EXPECT_EQ(received, big);
  EXPECT_GT(pieces, 1u) << "the entry was handed over whole instead of streamed";

  received.clear();
  // One byte below the entry's size. The declared size is held against the cap before any data is
  // handed over, so the callback must not run at all.
  const auto refused =
      read_extra(path, "lorvane/source.png", big.size() - 1, [&](std::span<const std::uint8_t> piece) {
        received.insert(received.end(), piece.begin(), piece.end());
        return std::expected<void, OraError>{};
      });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "invalid OpenRaster file: lorvane/source.png is too large");
  EXPECT_TRUE(received.empty()) << "an entry too large by its declared size was partly handed over";
  // Without a callback the entry comes back whole, in an optional inside the result; two
  // dereferences reach the bytes.
  const auto json = read_extra(path, "lorvane/document.json", 2);
  ASSERT_TRUE(json && *json);
  EXPECT_EQ(**json, text_bytes("{}"));
  // The largest cap means no cap; the byte past it must not wrap the read bound to nothing.
  const auto uncapped = read_extra(path, "lorvane/source.png", UINT64_MAX);
  ASSERT_TRUE(uncapped && *uncapped);
  EXPECT_EQ(**uncapped, big);
  // An absent entry is no error: the call succeeds and the optional is empty.
  const auto missing = read_extra(path, "lorvane/other.json", 100);
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, std::nullopt);
}

TEST(OraExtra, AnEntryWhoseSizeLiesIsDamaged) {
  test::Scratch scratch;
  const auto path = scratch.path("a.ora");
  test::write_zip(path, {{"lorvane/source.png", std::vector<std::uint8_t>(1 << 20, 0)}});
  // The declared 10 bytes pass the cap of 1000, so only counting the bytes as they are inflated
  // can catch the 1 MiB behind them.
  patch_entry(path, "lorvane/source.png", Field::size, 10);
  std::uint64_t received = 0;
  const auto read = read_extra(path, "lorvane/source.png", 1000, [&](std::span<const std::uint8_t> piece) {
    received += piece.size();
    return std::expected<void, OraError>{};
  });
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(),
            "ZIP error: entry `lorvane/source.png` holds more than the 10 bytes its header declares");
  // Up to 10 bytes may have reached the callback before the error, so a caller has to discard what
  // it collected when the read fails.
  EXPECT_LE(received, 10u);
}

// What the writer stores, the reader gives back: every layer setting, the merged picture, the extras.
TEST(OraRoundTrip, WrittenDocumentsReadBackUnchanged) {
  Document document{6, 5, {}};
  // The returned reference points into `document.layers`, and a later `add` may move that storage,
  // so each layer's settings are finished before the next layer is added.
  const auto add = [&](const char* name, lv_engine::Raster pixels, std::int32_t x, std::int32_t y) -> Layer& {
    Layer& layer = document.layers.emplace_back(test::layer_of(std::move(pixels), x, y));
    layer.name = name;
    return layer;
  };
  add("Background", filled(6, 5, {200, 200, 200, 255}), 0, 0);
  // The name holds the characters that XML has to escape, and the position reaches past the left
  // edge of the canvas.
  add("shade \"<&>'", filled(3, 2, {10, 20, 30, 128}), -1, 2).blend = Blend::Multiply;
  Layer& overlay = add("overlay", filled(2, 2, {0, 255, 0, 255}), 4, -1);
  // The reader does not support this operator: its text survives in `raw_op`, the layer is shown
  // as Normal, and the warning expected below says so. The opacity of 0.25 is exact in binary and
  // can be compared for equality after its trip through text.
  overlay.raw_op = "svg:overlay";
  overlay.opacity = 0.25f;
  add("off", filled(1, 1, {1, 1, 1, 255}), 2, 2).visible = false;
  const std::vector<std::uint8_t> json = text_bytes(R"({"v":1})");
  const ExtraEntry extras[] = {{"lorvane/document.json", json}};

  test::Scratch scratch;
  const auto path = scratch.path("doc.ora");
  ASSERT_TRUE(write_with_extras(path, document, extras));

  const auto read = read_document(path, kLimits);
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->warnings,
            std::vector<std::string>{
                "layer 'overlay': composite-op 'svg:overlay' is not supported; shown as Normal"});
  EXPECT_EQ(read->document.width, 6u);
  EXPECT_EQ(read->document.height, 5u);
  ASSERT_EQ(read->document.layers.size(), document.layers.size());
  for (std::size_t i = 0; i < document.layers.size(); ++i) {
    const Layer& want = document.layers[i];
    const Layer& got = read->document.layers[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got.name, want.name);
    // Whole buffers are compared, so parts of a layer that lie off the canvas must have been
    // stored too, and so must the hidden layer.
    EXPECT_EQ(got.pixels.rgba, want.pixels.rgba);
    EXPECT_EQ(std::pair(got.x, got.y), std::pair(want.x, want.y));
    EXPECT_EQ(got.opacity, want.opacity);
    EXPECT_EQ(got.visible, want.visible);
    EXPECT_EQ(got.blend, want.blend);
    EXPECT_EQ(got.raw_op, want.raw_op);
  }
  const auto merged = read_merged(path, kLimits);
  ASSERT_TRUE(merged) << merged.error().text();
  EXPECT_EQ(merged->rgba, composite(document).rgba);
  EXPECT_EQ(canvas_size(path), std::pair(6u, 5u));
  const auto extra = read_extra(path, "lorvane/document.json", 1024);
  ASSERT_TRUE(extra && *extra);
  EXPECT_EQ(**extra, json);
}

TEST(OraFixtures, PaintingProgramFilesOpen) {
  const std::filesystem::path folder = std::filesystem::path(LV_FIXTURES_DIR) / "ora";
  // `merged_side` is separate from the canvas size because read_merged returns a stored picture in
  // its own dimensions: 64 x 64 for a canvas of 3456 x 3008. The warnings are compared as a whole
  // list, so an extra one, a lost one or another order fails.
  const struct {
    const char* file;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t merged_side;
    std::size_t layers;
    std::vector<std::string> warnings;
  } cases[] = {
      // No stored merged picture: its layers are composited.
      {"smallimage.ora",
       128,
       128,
       128,
       3,
       {"ignored unknown attribute `mypaint_strokemap` on <layer>",
        "ignored unknown attribute `background_tile` on <layer>"}},
      // "mimetype" is not its first entry; its stored merged picture is a 64x64 stand-in.
      {"fill_outlines.ora",
       3456,
       3008,
       64,
       15,
       {"ignored unknown attribute `xmlns:mypaint` on <image>",
        "ignored unknown attribute `mypaint:frame-active` on <image>",
        "ignored unknown attribute `mypaint:json-settings` on <image>",
        "ignored unknown attribute `background_tile` on <layer>",
        "ignored unknown attribute `mypaint:background-tile` on <layer>",
        "layer 'background': composite-op 'mypaint:spectral-wgm' is not supported; shown as Normal",
        "layer 'EmptyLayer': composite-op 'mypaint:spectral-wgm' is not supported; shown as Normal",
        "group 'Fills': composite-op 'mypaint:spectral-wgm' is not supported; shown as Normal",
        "layer 'HeavyMedium': composite-op 'mypaint:spectral-wgm' is not supported; shown as Normal"}},
  };
  // This is 16384 x 16384 pixels. The second canvas alone has about 10.4 million, more than the
  // 1,000,000 that kLimits allows.
  const Limits limits = Limits::for_pixel_limit(268'435'456);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto merged = read_merged(folder / c.file, limits);
    ASSERT_TRUE(merged) << merged.error().text();
    EXPECT_EQ(merged->width, c.merged_side);
    EXPECT_EQ(merged->height, c.merged_side);
    EXPECT_EQ(canvas_size(folder / c.file), std::pair(c.width, c.height));
    const auto document = read_document(folder / c.file, limits);
    ASSERT_TRUE(document) << document.error().text();
    EXPECT_EQ(document->document.width, c.width);
    EXPECT_EQ(document->document.layers.size(), c.layers);
    EXPECT_EQ(document->warnings, c.warnings);
  }
}

}  // namespace
}  // namespace lv_ora
