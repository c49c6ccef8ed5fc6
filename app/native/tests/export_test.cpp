// Flattened export: the options and their agreement with the destination, the files written (read back
// by outside decoders), and what stays on disk when an export fails.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "documents/export_options.hpp"
#include "documents/flat_export.hpp"
#include "documents/render_pipeline.hpp"
#include "lv_ora/reader.hpp"
#include "outside_decoders.hpp"
#include "pictures_in_store.hpp"

namespace lv_app_lib::documents {
namespace {

namespace fs = std::filesystem;
using lv_base::json::Json;
using Encoding = lv_engine::encode::ExportKind;

// Lists just the direct entries of the folder, by bare name; a subfolder counts as one entry and
// what it holds is not looked at. Returning a set makes comparisons independent of the order in
// which the directory is read.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Binary mode keeps the bytes as they are on disk, so the result can be compared with encoder
// output. A file that cannot be opened reads as an empty string, which then fails a comparison
// with any real content.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ExportOptionsJson, FormsAndRefusals) {
  // The members after the refusal have defaults, so a refused row gives two values. The accepted
  // rows show both forms read_json takes: an object, where unknown keys are ignored and null
  // counts as unset, and an array in the order format, quality, lossless, compress, which must
  // have exactly four elements even when the last are null.
  const struct {
    const char* json;
    const char* refusal;  // empty when read
    ExportKind format = ExportKind::png;
    std::optional<std::uint8_t> quality = std::nullopt;
    std::optional<bool> lossless = std::nullopt;
    std::optional<bool> compress = std::nullopt;
  } cases[] = {
      {R"({"format":"jpeg","quality":75})", "", ExportKind::jpeg, 75},
      {R"({"format":{"ora":null},"quality":null,"lossless":true,"extra":1})", "", ExportKind::ora, {}, true},
      {R"(["tiff",null,null,null])", "", ExportKind::tiff},
      {R"(["png",5,false,true])", "", ExportKind::png, 5, false, true},
      {R"(["png",null,null])", "invalid length 3, expected struct ExportOptions with 4 elements"},
      {R"(["png",null,null,null,null])", "invalid length 5, expected fewer elements in array"},
      {R"({"quality":50})", "missing field `format`"},
      {R"({"format":"PNG"})",
       "unknown variant `PNG`, expected one of `png`, `jpeg`, `webp`, `tiff`, `bmp`, `ora`"},
      {R"({"format":"jpg"})",
       "unknown variant `jpg`, expected one of `png`, `jpeg`, `webp`, `tiff`, `bmp`, `ora`"},
      {R"({"format":"png","quality":256})", "invalid value: integer `256`, expected u8"},
      {R"({"format":"png","quality":50.5})", "invalid type: floating point `50.5`, expected u8"},
      {R"({"format":"png","compress":"yes"})", "invalid type: string \"yes\", expected a boolean"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Made anew for each row, so a value read by an earlier row cannot stand in for one that this
    // row failed to set.
    ExportOptions options;
    const auto status = read_json(Json::parse(c.json), options);
    if (*c.refusal != '\0') {
      ASSERT_FALSE(status);
      EXPECT_EQ(status.error().message, c.refusal);
      continue;
    }
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_EQ(options.format, c.format);
    EXPECT_EQ(options.quality, c.quality);
    EXPECT_EQ(options.lossless, c.lossless);
    EXPECT_EQ(options.compress, c.compress);
  }
}

// Maps the options to an encoder kind and a quality. Compress turns PNG into the palette kind and
// lossless turns WebP into the lossless one, while lossless on a PNG changes nothing. The range
// check comes first and covers kinds that take no quality: OpenRaster with quality 0 is refused
// for the quality, not for being layered.
TEST(FlatFormat, KindsAndQuality) {
  const struct {
    ExportOptions options;
    // Empty marks a row that must be refused; the loop branches on this and not on the refusal
    // text.
    std::optional<Encoding> kind;
    // The value expected back when the options leave the quality unset, for the lossless kinds
    // too: a bare PNG still reports 90.
    std::uint8_t quality = 90;
    const char* refusal = "";
  } cases[] = {
      {{ExportKind::png}, Encoding::Png},
      {{ExportKind::png, {}, {}, true}, Encoding::PngPalette},
      {{ExportKind::png, {}, true, false}, Encoding::Png},
      {{ExportKind::jpeg, 1}, Encoding::Jpeg, 1},
      {{ExportKind::webp}, Encoding::WebpLossy},
      {{ExportKind::webp, 100, true}, Encoding::WebpLossless, 100},
      {{ExportKind::tiff}, Encoding::Tiff},
      {{ExportKind::bmp}, Encoding::Bmp},
      {{ExportKind::png, 0}, {}, 0, "quality must be between 1 and 100"},
      {{ExportKind::bmp, 101}, {}, 0, "quality must be between 1 and 100"},
      {{ExportKind::ora, 0}, {}, 0, "quality must be between 1 and 100"},
      {{ExportKind::ora}, {}, 0, "OpenRaster is written by the layered exporter, not the flat encoder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.options.format));
    const auto format = flat_format(c.options);
    if (!c.kind) {
      ASSERT_FALSE(format);
      // Compares the whole error, so a right message under another error code fails as well.
      EXPECT_EQ(format.error(), CmdError::invalid(c.refusal));
      continue;
    }
    ASSERT_TRUE(format) << format.error().message;
    EXPECT_EQ(format->kind, *c.kind);
    EXPECT_EQ(format->quality, c.quality);
  }
}

// Gives each test its own state, one stored picture and an empty scratch folder, so a test may
// close the picture or check the exact contents of the folder without disturbing the others.
class Export : public ::testing::Test {
 protected:
  // Exports the fixture's picture, taking the annotations as JSON text. Tests that need another
  // picture, or annotations built in code, call export_impl themselves.
  std::expected<ExportReport, CmdError> run(const std::string& destination,
                                            std::optional<ExportOptions> options,
                                            const std::string& annotations = "[]",
                                            std::optional<lv_annotate::model::Rect> crop = std::nullopt) {
    return export_impl(state, doc_id, testing::annotations(annotations), destination, crop, options,
                       std::nullopt);
  }

  // Must stay declared above doc_id: members are initialised in order of declaration, and the
  // initialiser of doc_id stores a picture in this state.
  AppState state{1u << 30};
  // The 40 by 30 size is relied on below, both in the expected report sizes and in the redaction
  // at 100, 100 that has to miss the picture.
  std::uint64_t doc_id = testing::store_picture(state, testing::gradient(40, 30));
  testing::ScratchDir dir;
};

// Every check of options against the destination runs before the picture is even looked for: an
// accepted pair reaches the store and finds the picture closed.
TEST_F(Export, OptionsAndExtensionAgreeBeforeAnythingIsRendered) {
  state.store.close(doc_id);
  // Kept in a named string because the rows hold pointers into it, so it has to outlive the loop.
  const std::string unsupported =
      "unsupported export extension (use .png, .jpg, .jpeg, .webp, .tif, .tiff or .bmp)";
  // Without options the extension picks the format, in any letter case, and .ora is not among the
  // choices. With options it must agree with the format. A dot in a folder name, a leading dot as
  // in ".png", and an extension that is not valid text all count as having none. A mismatch is
  // about the extension, so the quality is reported only for rows whose extension fits.
  const struct {
    const char* destination;
    std::optional<ExportOptions> options;
    const char* refusal;  // empty: accepted
  } cases[] = {
      {"shot.JPG", {}, ""},
      {"shot.webp", {}, ""},
      {"a.b/shot.TiF", {}, ""},
      {"doc.ora", {}, unsupported.c_str()},
      {"noextension", {}, unsupported.c_str()},
      {"dir.png/file", {}, unsupported.c_str()},
      {"x.png", ExportOptions{ExportKind::jpeg},
       "the file extension \".png\" does not match the Jpeg format"},
      {"x.JPEG", ExportOptions{ExportKind::jpeg}, ""},
      {"x.jpg", ExportOptions{ExportKind::jpeg, 0}, "quality must be between 1 and 100"},
      {"x", ExportOptions{ExportKind::png}, "the file extension \".\" does not match the Png format"},
      {".png", ExportOptions{ExportKind::png}, "the file extension \".\" does not match the Png format"},
      {"x.PnG", ExportOptions{ExportKind::png, 101}, "quality must be between 1 and 100"},
      {"x.tif", ExportOptions{ExportKind::tiff}, ""},
      {"x.tiff", ExportOptions{ExportKind::webp},
       "the file extension \".tiff\" does not match the Webp format"},
      {"x.bmp", ExportOptions{ExportKind::bmp}, ""},
      {"x.\xFF", ExportOptions{ExportKind::bmp}, "the file extension \".\" does not match the Bmp format"},
      {"x.png", ExportOptions{ExportKind::ora},
       "the file extension must be \".ora\" for the OpenRaster format"},
      {".ora", ExportOptions{ExportKind::ora},
       "the file extension must be \".ora\" for the OpenRaster format"},
      {"x.ORA", ExportOptions{ExportKind::ora, 0}, ""},  // quality is not the layered writer's business
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    const auto report = run((dir / c.destination).string(), c.options);
    // Every row fails, since the picture is closed; the error tells how far the call got. Not
    // found means the options passed, an invalid error means they were refused.
    ASSERT_FALSE(report);
    if (*c.refusal == '\0') {
      EXPECT_EQ(report.error().code, ErrorCode::not_found) << report.error().message;
    } else {
      EXPECT_EQ(report.error(), CmdError::invalid(c.refusal));
    }
  }
  // Checked once after all rows: neither a file nor a folder such as "a.b" may have been created
  // on the way.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The pixels the export should hold: the same flattening the export runs.
std::string expected_rgba(AppState& state, std::uint64_t doc_id, const std::string& annotations) {
  // Throws on failure because gtest's fatal asserts work only in functions returning void. No crop
  // is passed, so the result matches only exports of the whole picture.
  auto rendered =
      render_pipeline(state, doc_id, testing::annotations(annotations), std::nullopt, std::nullopt);
  if (!rendered) throw std::runtime_error(rendered.error().message);
  return {rendered->pixels.begin(), rendered->pixels.end()};
}

TEST_F(Export, EveryFlatKindIsReadBackByOutsideDecoders) {
  LV_REQUIRE_TOOL("/usr/bin/identify");
  LV_REQUIRE_TOOL("/usr/bin/convert");
  const std::string marks =
      "[" + testing::red_box(5, 5, 10, 8) + "," + testing::solid_redaction(20, 2, 6, 6) + "]";
  const std::string pixels = expected_rgba(state, doc_id, marks);
  const struct {
    const char* name;
    std::optional<ExportOptions> options;
    const char* format;  // as ImageMagick names it
    // Set where the decoded pixels must equal the rendered ones exactly. The palette PNG is left
    // out although the container is lossless, since reducing the colours to a palette may change
    // them.
    bool lossless;
    std::vector<std::string> checker;  // an outside validator, the file appended
  } cases[] = {
      {"plain.png", {}, "PNG", true, {"/usr/bin/pngcheck", "-q"}},
      {"palette.png",
       ExportOptions{ExportKind::png, {}, {}, true},
       "PNG",
       false,
       {"/usr/bin/pngcheck", "-q"}},
      {"photo.jpg", {}, "JPEG", false, {}},
      {"lossy.webp", {}, "WEBP", false, {"/usr/bin/webpinfo", "-quiet"}},
      {"exact.webp",
       ExportOptions{ExportKind::webp, {}, true},
       "WEBP",
       true,
       {"/usr/bin/webpinfo", "-quiet"}},
      {"scan.tiff", ExportOptions{ExportKind::tiff}, "TIFF", true, {"/usr/bin/tiffinfo"}},
      {"old.bmp", {}, "BMP3", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / c.name;
    const auto report = run(file.string(), c.options, marks);
    ASSERT_TRUE(report) << report.error().message;
    EXPECT_EQ(report->out_path, file.string());
    EXPECT_EQ(report->width, 40u);
    EXPECT_EQ(report->height, 30u);
    EXPECT_EQ(report->bytes, fs::file_size(file));
    EXPECT_EQ(testing::identify(file), std::string(c.format) + " 40 30");
    // Compared whole, not printed: a mismatch would dump kilobytes of pixels.
    if (c.lossless) {
      EXPECT_TRUE(testing::decoded_rgba(file) == pixels);
    }
    // An empty checker, or one that is not installed, is passed over; the row then rests on
    // identify and, for lossless kinds, on the decoded pixels.
    if (!c.checker.empty() && testing::installed(c.checker.front())) {
      std::vector<std::string> argv = c.checker;
      argv.push_back(file.string());
      const auto checked = testing::run_tool(argv);
      EXPECT_TRUE(checked.ok) << checked.output;
    }
  }
  EXPECT_EQ(names_in(dir.path()).size(), std::size(cases));  // no temporary file left beside them
}

// The PNG export draws its last marks band by band beside the compression. Its file is the same, byte
// for byte, as the whole picture drawn first and encoded after, for each kind of annotation lying
// across the edges of the compressor's bands (every 436 rows at this width) and the drawing's.
TEST(ExportInBands, ThePngIsTheWholeDrawingEncoded) {
  using lv_annotate::model::Annotation;
  using lv_annotate::model::Color;
  using lv_annotate::model::RedactionMethod;
  using lv_annotate::model::RedactionShape;
  const Color red{230, 40, 40, 255}, translucent{30, 90, 230, 160};
  Annotation::Arrow arrow;
  // Runs from row 380 to row 900, so it crosses the band edges at 436 and 872. The via point lies
  // well off the straight line between the ends, which bends the shaft.
  arrow.id = "arrow", arrow.start = {20, 380}, arrow.end = {560, 900}, arrow.stroke = {red, 14};
  arrow.via = lv_annotate::model::Point{100, 700};
  Annotation::Rect shadowed;
  shadowed.id = "box", shadowed.bounds = {40, 820, 300, 120}, shadowed.stroke = {{red, 8}};
  shadowed.fill = translucent, shadowed.corner_radius = 12, shadowed.rotation = 10;
  Annotation::Ellipse ring;
  ring.id = "ring", ring.bounds = {300, 1250, 250, 120}, ring.stroke = {{red, 6}};
  Annotation::Text text;
  text.id = "text", text.position = {30, 425}, text.content = "Across\nthe seam", text.color = red;
  text.size = 40, text.background = Color{255, 255, 255, 220};
  // With a band edge every 436 rows, the edges fall at 436, 872 and 1308, and each annotation lies
  // over at least one. The box covers rows 820 to 940 and crosses 872, the ring covers 1250 to
  // 1370 and crosses 1308, and the erasure covers 400 to 480 and crosses 436. Moving one may take
  // it off the edge, and the row would then pass without testing a seam.
  const struct {
    const char* name;
    Annotation annotation;
  } cases[] = {
      {"arrow", {arrow}},
      {"shape with its shadow", {shadowed}},
      {"ellipse", {ring}},
      {"text", {text}},
      {"erasure",
       {Annotation::Redaction{"erased", {100, 400, 300, 80}, RedactionMethod::erase, RedactionShape::rect}}},
      {"pixelate",
       {Annotation::Redaction{
           "mosaic", {200, 850, 200, 60}, RedactionMethod::pixelate, RedactionShape::ellipse}}},
      {"solid",
       {Annotation::Redaction{"solid", {0, 1300, 600, 20}, RedactionMethod::solid, RedactionShape::rect}}},
      {"highlight", {Annotation::Highlight{"mark", {0, 420, 600, 40}, {255, 235, 0, 110}}}},
  };
  AppState state{1u << 30};
  // The width sets how many rows fit in a band, so changing 600 would move the edges the
  // annotations are placed on. The height of 1400 reaches past the third edge at 1308.
  const std::uint64_t doc_id = testing::store_picture(state, testing::gradient(600, 1400));
  testing::ScratchDir dir;
  std::vector<Annotation> all;
  for (const auto& c : cases) all.push_back(c.annotation);
  // A fatal assert in here returns from the lambda alone, so the remaining rows still run. Each
  // call writes to the same file name and so replaces the output of the one before.
  const auto check = [&](std::span<const Annotation> annotations) {
    const fs::path file = dir / "banded.png";
    const auto report =
        export_impl(state, doc_id, annotations, file.string(), std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(report) << report.error().message;
    auto rendered = render_pipeline(state, doc_id, annotations, std::nullopt, std::nullopt);
    ASSERT_TRUE(rendered) << rendered.error().message;
    // Moves the pixels out of the rendered picture; its warnings are left in place and are
    // compared below.
    const auto whole = lv_engine::encode::encode(
        {rendered->width, rendered->height, std::move(rendered->pixels)}, {.kind = Encoding::Png});
    ASSERT_TRUE(whole);
    // Compared whole, not printed: a mismatch would dump megabytes.
    EXPECT_TRUE(file_text(file) == std::string(whole->begin(), whole->end()));
    EXPECT_EQ(report->warnings, rendered->warnings);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    check(std::span(&c.annotation, 1));
  }
  SCOPED_TRACE("all at once");
  // Runs all the annotations together as well, since several of them overlap around the same
  // edges, such as the text, the erasure and the highlight around row 436.
  check(all);
}

TEST_F(Export, TheReportCarriesSizesTimesAndWarnings) {
  // The redaction starts at 100, 100, outside the 40 by 30 picture, which yields the warning. The
  // fractional crop width of 10.5 comes out as 11 whole pixels.
  const auto report =
      run((dir / "cut.png").string(), {}, "[" + testing::solid_redaction(100, 100, 5, 5) + "]",
          lv_annotate::model::Rect{10, 10, 10.5, 5});
  ASSERT_TRUE(report) << report.error().message;
  const Json json = to_json(*report);
  // Compares the full text, so the names and order of the keys are checked too. Times and byte
  // count differ between runs and are taken from the report and the disk. The path goes in
  // unescaped, which works as long as the scratch folder's name holds nothing JSON would escape.
  EXPECT_EQ(json.dump(),
            R"({"outPath":")" + (dir / "cut.png").string() + R"(","width":11,"height":5,"renderMs":)" +
                Json(report->render_ms).dump() + R"(,"encodeMs":)" + Json(report->encode_ms).dump() +
                R"(,"bytes":)" + std::to_string(fs::file_size(dir / "cut.png")) +
                R"(,"redactionsVerified":true,"warnings":["redaction lies entirely outside the image"]})");
  EXPECT_GE(report->render_ms, 0.0);
  EXPECT_GT(report->encode_ms, 0.0);
}

TEST_F(Export, AFailedExportLeavesTheOldFileAndNothingElse) {
  const fs::path destination = dir / "keep.png";
  testing::write_file(destination, "the old picture");
  fs::create_directory(dir / "folder.png");
  // Used below as if it were a parent folder. That is reported as an io error, unlike a parent
  // that does not exist, which is not found.
  testing::write_file(dir / "plain", "a file, not a folder");
  // One pixel wider than WebP allows, so the failure comes from the encoder, after the options and
  // the extension have been accepted.
  const std::uint64_t too_wide = testing::store_picture(state, testing::gradient(16384, 1));
  const struct {
    std::string destination;
    std::string annotations;
    ErrorCode code;
    std::uint64_t picture;
  } cases[] = {
      {destination.string(), "[" + testing::unverifiable_redaction() + "]", ErrorCode::redaction_failed,
       doc_id},
      {(dir / "keep.webp").string(), "[]", ErrorCode::io, too_wide},  // WebP takes at most 16383 a side
      {(dir / "missing" / "x.png").string(), "[]", ErrorCode::not_found, doc_id},
      {(dir / "plain" / "x.png").string(), "[]", ErrorCode::io, doc_id},
      {(dir / "folder.png").string(), "[]", ErrorCode::io, doc_id},  // the rename cannot replace a folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    const auto report = export_impl(state, c.picture, testing::annotations(c.annotations), c.destination,
                                    std::nullopt, std::nullopt, std::nullopt);
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error().code, c.code) << report.error().message;
  }
  // Looked at after all rows have run, so a leftover from any of them shows. The exact set of
  // names also rules out a partial keep.webp, a created "missing" folder and temporary files.
  EXPECT_EQ(file_text(destination), "the old picture");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"keep.png", "folder.png", "plain"}));
  EXPECT_TRUE(fs::is_empty(dir / "folder.png"));
}

TEST_F(Export, AnExistingFileIsReplacedWhole) {
  const fs::path destination = dir / "again.bmp";
  // The new picture has 1200 pixels and takes a few thousand bytes. Writing over the old file
  // without cutting it would leave the size at 100000, which the size check would catch.
  testing::write_file(destination, std::string(100000, 'x'));  // longer than the new file
  const auto report = run(destination.string(), {});
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(fs::file_size(destination), report->bytes);
  // Every BMP file begins with these two letters, so the old run of x is gone from the start as
  // well.
  EXPECT_EQ(file_text(destination).substr(0, 2), "BM");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"again.bmp"});
}

// A PNG export writes its file as the bands are compressed; a write that fails half way (here the
// file-size limit, as a full disk would) fails the export and leaves the old file and nothing else.
TEST_F(Export, AWriteThatFailsHalfWayLeavesTheOldFile) {
  lv_engine::Raster noise{1000, 1000, std::vector<std::uint8_t>(1000 * 1000 * 4)};  // megabytes as PNG
  std::uint32_t seed = 1;
  // A fixed seed gives the same noise on each run. The top byte of the state is taken because the
  // low bits of such a generator repeat after short periods, and a pattern would let the PNG
  // shrink. Unsigned overflow wraps, as the generator needs.
  for (std::uint8_t& byte : noise.rgba) byte = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  const std::uint64_t large = testing::store_picture(state, std::move(noise));
  const fs::path destination = dir / "keep.png";
  testing::write_file(destination, "the old picture");
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  // Kept to restore the limit afterwards. Just the soft limit is lowered; the hard one stays,
  // because an ordinary process may raise its soft limit again only up to that.
  const rlimit before = limit;
  // 65536 bytes, against 4000000 bytes of raw noise, so the limit is hit after part of the file
  // has been written.
  limit.rlim_cur = 64 * 1024;
  // By default this signal ends the process when a write passes the limit. Ignored, the write
  // returns an error instead, which the export can report.
  const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const auto report = export_impl(state, large, testing::annotations("[]"), destination.string(),
                                  std::nullopt, std::nullopt, std::nullopt);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, ignored);
  // Comes after the limit and the signal handler are put back: both hold for the whole process,
  // and a fatal assert returning earlier would leave later tests running under them.
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().code, ErrorCode::io) << report.error().message;
  EXPECT_EQ(file_text(destination), "the old picture");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"keep.png"});
}

// Nothing at the destination is ever opened: a pipe there would block a writer for good.
TEST_F(Export, ANamedPipeAtTheDestinationIsReplacedNotOpened) {
  const fs::path destination = dir / "pipe.png";
  // Opening a pipe for writing waits until someone reads from it, and nobody does here, so an
  // export that opened the destination would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(destination.c_str(), 0600), 0);
  const auto report = run(destination.string(), {});
  ASSERT_TRUE(report) << report.error().message;
  // The name must now stand for an ordinary file, which shows the pipe was swapped out and not
  // written into.
  EXPECT_TRUE(fs::is_regular_file(destination));
  EXPECT_EQ(fs::file_size(destination), report->bytes);
}

TEST_F(Export, OpenRasterExportWritesTheLayeredDocument) {
  const fs::path destination = dir / "layers.ORA";
  const std::string marks =
      "[" + testing::solid_redaction(1, 1, 4, 4) + "," + testing::red_box(5, 5, 10, 8) + "]";
  // The options have to be given, since .ora is refused without them. The crop cuts the 40 by 30
  // picture to 20 by 20, and the report must give the cropped size.
  const auto report = run(destination.string(), ExportOptions{ExportKind::ora}, marks,
                          lv_annotate::model::Rect{0, 0, 20, 20});
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(report->width, 20u);
  EXPECT_EQ(report->height, 20u);
  EXPECT_EQ(report->bytes, fs::file_size(destination));
  EXPECT_GT(report->encode_ms, 0.0);
  auto read = lv_ora::read_document(destination, lv_ora::Limits::for_pixel_limit(AppState::pixel_limit));
  ASSERT_TRUE(read) << read.error().text();
  // Fatal, because the next lines index into the layers. Both annotations share a single layer
  // above the background, so there are two layers and not three.
  ASSERT_EQ(read->document.layers.size(), 2u);
  EXPECT_EQ(read->document.layers[0].name, "Background");
  EXPECT_EQ(read->document.layers[1].name, "Annotations");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"layers.ORA"});
}

}  // namespace
}  // namespace lv_app_lib::documents
