// The program's own document files: what a save writes, what an open accepts and hands back, forks,
// and blank pictures.

#include "documents/document_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>

#include "documents/blank_document.hpp"
#include "documents/file_names.hpp"
#include "lv_engine/decode.hpp"
#include "lv_ora/reader.hpp"
#include "lv_ora/writer.hpp"
#include "lv_test/child_run.hpp"
#include "outside_decoders.hpp"
#include "pictures_in_store.hpp"

namespace lv_app_lib::documents {
namespace {

namespace fs = std::filesystem;
using lv_base::json::Json;

// An extension counts when it is one to eight ASCII letters or digits after the last dot of the
// last path component: "abcdefgh" is kept, while the nine letters of "abcdefghi" give "png". A
// name that only starts with a dot has no extension, and a dot in a folder's name does not count.
TEST(SourceExt, ShortAlphanumericExtensionsLowerCasedElsePng) {
  const std::pair<const char*, const char*> cases[] = {
      {"clip.GIF", "gif"},        {"movie.Mp4", "mp4"},    {"a/b.c/clip.webm", "webm"},
      {"x.abcdefgh", "abcdefgh"}, {"x.abcdefghi", "png"},  {"archive.tar-gz", "png"},
      {"noext", "png"},           {".hidden", "png"},      {"ends.", "png"},
      {"dir.gif/file", "png"},    {"x.p\xC3\xB1g", "png"}, {"lorvane/source.PNG", "png"},
  };
  for (const auto& [name, ext] : cases) EXPECT_EQ(source_ext(name), ext) << name;
}

// Slashes, backslashes and colons are removed, not replaced, and dots stay: "a/b\c:d/..:" becomes
// "abcd..", a single name without separators.
TEST(FilterName, DropsSeparatorsAndColons) {
  EXPECT_EQ(filter_name("Trip: day 1"), "Trip day 1");
  EXPECT_EQ(filter_name("a/b\\c:d/..:"), "abcd..");
  EXPECT_EQ(filter_name("plain name"), "plain name");
}

// A failed read and an absent entry both give "<missing>", so a test that compares the text fails
// with a readable difference instead of using an empty result.
std::string entry_text(const fs::path& archive, const std::string& name) {
  auto bytes = lv_ora::read_extra(archive, name, 1u << 30);
  if (!bytes || !*bytes) return "<missing>";
  return {(*bytes)->begin(), (*bytes)->end()};
}

// The names come bottom layer first. A read error is returned as if it were the only name, so the
// failed comparison prints its reason.
std::vector<std::string> layer_names(const fs::path& archive) {
  auto read = lv_ora::read_document(archive, lv_ora::Limits::for_pixel_limit(AppState::pixel_limit));
  if (!read) return {read.error().text()};
  std::vector<std::string> names;
  for (const auto& layer : read->document.layers) names.push_back(layer.name);
  return names;
}

// Each test gets its own store with one 40x30 picture and its own scratch folder. Opens and forks
// write outside that folder, so their paths go through handed_out(), which notes the parent folder
// for removal.
class DocumentFiles : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so the folders noted so far do not pile up from one run to
  // the next.
  ~DocumentFiles() override {
    for (const fs::path& folder : handed_out_) fs::remove_all(folder);
  }

  // The request has no source path, so the save stores the picture from the store as its source
  // entry. Tests of media files set source_path on the result afterwards.
  SaveRequest request(const std::string& annotations, std::optional<lv_annotate::model::Rect> crop = {}) {
    return {doc_id, std::nullopt, Json::parse(annotations), crop};
  }

  // The copy an open wrote, its folder removed at the end.
  fs::path handed_out(const std::string& path) {
    handed_out_.push_back(fs::path(path).parent_path());
    return path;
  }

  // Has to stay above doc_id: members are initialised in the order they are declared, and doc_id
  // stores its picture in this state.
  AppState state{1u << 30};
  std::uint64_t doc_id = testing::store_picture(state, testing::gradient(40, 30));
  testing::ScratchDir dir;

 private:
  std::vector<fs::path> handed_out_;
};

TEST_F(DocumentFiles, SaveThenOpenGivesTheSourceAndTheAnnotationsBack) {
  // The colon is there for the open below, which has to drop it from the name of the copy.
  const fs::path file = dir / "Trip: day 1.lorvane";
  const std::string sent = R"([{"kind":"rect","id":"r1","bounds":[1,2,3,4],"zeta":[1,{"b":2,"a":null}],)"
                           R"("fill":null,"stroke":{"color":[1,2,3,4],"width":2}}])";
  ASSERT_TRUE(save_document_impl(state, request(sent), file.string()));

  // The entry is compared as text, which fixes its two-space indentation, its sorted keys and the
  // version in "app" as well as its values. The annotation was sent with "kind" first and "zeta"
  // before "fill", and it is stored in alphabetical order, nested objects included.
  EXPECT_EQ(entry_text(file, "lorvane/document.json"), R"({
  "annotations": [
    {
      "bounds": [
        1,
        2,
        3,
        4
      ],
      "fill": null,
      "id": "r1",
      "kind": "rect",
      "stroke": {
        "color": [
          1,
          2,
          3,
          4
        ],
        "width": 2
      },
      "zeta": [
        1,
        {
          "a": null,
          "b": 2
        }
      ]
    }
  ],
  "app": "Lorvane 0.1.3",
  "crop": null,
  "format": "lorvane",
  "source": {
    "entry": "lorvane/source.png",
    "name": "image.png"
  },
  "version": 1
})");
  const std::string source = entry_text(file, "lorvane/source.png");
  auto decoded =
      lv_engine::decode_bytes(std::span(reinterpret_cast<const std::uint8_t*>(source.data()), source.size()),
                              {AppState::pixel_limit, false});
  ASSERT_TRUE(decoded) << decoded.error().text();
  EXPECT_EQ(decoded->raster.rgba, testing::gradient_rgba(40, 30));  // the picture alone, unannotated

  auto opened = open_document_impl(file.string());
  ASSERT_TRUE(opened) << opened.error().message;
  const fs::path copy = handed_out(opened->source_path);
  // The stem comes from the document's file name, filtered, and the extension from the source
  // entry: "Trip: day 1.lorvane" with lorvane/source.png gives "Trip day 1.png".
  EXPECT_EQ(copy.filename(), "Trip day 1.png");
  EXPECT_EQ(copy.parent_path().parent_path().filename(), "Lorvane-animations");
  // The path handed back is already the real one, with no symbolic link or dot component left in
  // it.
  EXPECT_EQ(copy, fs::canonical(copy));
  std::ifstream in(copy, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), source);
  // Every key kept, unknown ones included, in the sorted order the entry stores.
  const std::string stored = nlohmann::json::parse(sent).dump();
  // Compared as text, so the order of the three outer keys counts too: sourcePath, annotations,
  // crop.
  EXPECT_EQ(to_json(*opened).dump(), R"({"sourcePath":)" + Json(copy.string()).dump() + R"(,"annotations":)" +
                                         stored + R"(,"crop":null})");
}

TEST_F(DocumentFiles, LayersFollowTheKindsOfAnnotation) {
  // A redaction adds no layer, because it is burnt into the background; only the red box brings
  // the second one. Each case saves over the file of the case before, so a save must also replace
  // an existing document.
  const struct {
    std::string annotations;
    std::vector<std::string> layers;
  } cases[] = {
      {"[]", {"Background"}},
      {"[" + testing::solid_redaction(0, 0, 5, 5) + "]", {"Background"}},
      {"[" + testing::red_box(0, 0, 5, 5) + "]", {"Background", "Annotations"}},
      {"[" + testing::red_box(0, 0, 5, 5) + "," + testing::solid_redaction(0, 0, 5, 5) + "]",
       {"Background", "Annotations"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.annotations);
    const fs::path file = dir / "layers.lorvane";
    ASSERT_TRUE(save_document_impl(state, request(c.annotations), file.string()));
    EXPECT_EQ(layer_names(file), c.layers);
  }
}

TEST_F(DocumentFiles, RedactionsAreBurntIntoTheBackgroundAndACropCutsBothLayers) {
  const fs::path file = dir / "cut.lorvane";
  const std::string marks =
      "[" + testing::solid_redaction(2, 2, 3, 3) + "," + testing::red_box(6, 2, 2, 2) + "]";
  ASSERT_TRUE(
      save_document_impl(state, request(marks, lv_annotate::model::Rect{1.5, 1, 8, 4.25}), file.string()));
  auto read = lv_ora::read_document(file, lv_ora::Limits::for_pixel_limit(AppState::pixel_limit));
  ASSERT_TRUE(read) << read.error().text();
  // The crop runs from 1.5 to 9.5 across and from 1 to 5.25 down. Widened to whole pixels that is
  // 1 to 10 and 1 to 6, hence 9x5, and a pixel of the result lies one further right and down in
  // the picture.
  EXPECT_EQ(read->document.width, 9u);
  EXPECT_EQ(read->document.height, 5u);
  ASSERT_EQ(read->document.layers.size(), 2u);
  const auto& background = read->document.layers[0].pixels;
  const auto& overlay = read->document.layers[1].pixels;
  EXPECT_EQ(overlay.width, 9u);
  // Copies the four RGBA bytes at (x, y); rows follow each other without padding, so the offset is
  // (y * width + x) * 4.
  auto pixel = [](const lv_engine::Raster& r, std::uint32_t x, std::uint32_t y) {
    return std::vector<std::uint8_t>(&r.rgba[(y * r.width + x) * 4], &r.rgba[(y * r.width + x) * 4] + 4);
  };
  EXPECT_EQ(pixel(background, 2, 2), (std::vector<std::uint8_t>{0, 0, 0, 255}));  // picture (3, 3), redacted
  EXPECT_EQ(pixel(background, 6, 2), (std::vector<std::uint8_t>{7, 3, 7, 255}));  // under the box: untouched
  EXPECT_EQ(pixel(overlay, 6, 2), (std::vector<std::uint8_t>{255, 0, 0, 255}));
  // The redaction must not be drawn a second time in the overlay, which stays fully transparent
  // there.
  EXPECT_EQ(pixel(overlay, 2, 2), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  const Json stored = Json::parse(entry_text(file, "lorvane/document.json"));
  // The entry keeps the crop as it was asked for, fractions included, and not the whole pixels it
  // was widened to.
  EXPECT_EQ(stored["crop"].dump(), R"({"height":4.25,"width":8.0,"x":1.5,"y":1.0})");
}

// The background shares the source entry's bytes only while it is the picture itself: a redaction burnt
// in or a crop makes it a picture of its own, which must be stored as such.
TEST_F(DocumentFiles, TheBackgroundIsTheSourceEntryOnlyWhileNothingChangesIt) {
  // The red box goes to a layer of its own, so it leaves the background equal to the source. The
  // crop takes off one row and keeps the width of 40, so the pixel offset used below is right for
  // every case.
  const struct {
    std::string annotations;
    std::optional<lv_annotate::model::Rect> crop;
    bool same;
  } cases[] = {
      {"[]", std::nullopt, true},
      {"[" + testing::red_box(0, 0, 5, 5) + "]", std::nullopt, true},
      {"[" + testing::solid_redaction(2, 2, 3, 3) + "]", std::nullopt, false},
      {"[]", lv_annotate::model::Rect{0, 0, 40, 29}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.annotations);
    const fs::path file = dir / "shared.lorvane";
    ASSERT_TRUE(save_document_impl(state, request(c.annotations, c.crop), file.string()));
    const std::string source = entry_text(file, "lorvane/source.png");
    // The layer files are numbered from the top while layer_names() counts from the bottom, so the
    // background has the highest number: layer1.png when there is an overlay, layer0.png when
    // there is none.
    const std::size_t bottom = layer_names(file).size() - 1;
    const std::string background = entry_text(file, "data/layer" + std::to_string(bottom) + ".png");
    EXPECT_EQ(background == source, c.same);
    auto read = lv_ora::read_document(file, lv_ora::Limits::for_pixel_limit(AppState::pixel_limit));
    ASSERT_TRUE(read) << read.error().text();
    const lv_engine::Raster& pixels = read->document.layers.front().pixels;
    EXPECT_EQ(pixels.height, c.crop ? 29u : 30u);
    // Looks at picture pixel (3, 3), inside the redaction that covers 2 to 5 both ways. Opaque
    // with no red means burnt in, which only the third case expects; comparing the archive's bytes
    // alone would not show that the right pixels were stored.
    const bool redacted = pixels.rgba[(3 * 40 + 3) * 4] == 0 && pixels.rgba[(3 * 40 + 3) * 4 + 3] == 255;
    EXPECT_EQ(redacted, !c.same && !c.crop);
  }
}

TEST_F(DocumentFiles, AMediaSourceIsStoredAsItIs) {
  // The text after the signature is no real GIF, so the save can only succeed if it stores the
  // file without decoding it.
  testing::write_file(dir / "clip.GIF", "GIF89a and the rest");
  SaveRequest media = request("[]");
  media.source_path = (dir / "clip.GIF").string();
  const fs::path file = dir / "anim.lorvane";
  ASSERT_TRUE(save_document_impl(state, media, file.string()));
  EXPECT_EQ(entry_text(file, "lorvane/source.gif"), "GIF89a and the rest");
  // The layers still hold the picture from the store, not the file's bytes.
  EXPECT_EQ(layer_names(file), std::vector<std::string>{"Background"});
  // The entry's extension is lower-cased, while "name" keeps the spelling of the file on disk.
  EXPECT_EQ(Json::parse(entry_text(file, "lorvane/document.json"))["source"].dump(),
            R"({"entry":"lorvane/source.gif","name":"clip.GIF"})");
  auto opened = open_document_impl(file.string());
  ASSERT_TRUE(opened) << opened.error().message;
  // The copy is named after the document, not after the stored clip: "anim" from anim.lorvane and
  // "gif" from the entry.
  EXPECT_EQ(handed_out(opened->source_path).filename(), "anim.gif");
}

TEST_F(DocumentFiles, ASaveThatCannotBeReadBackIsRefusedAndWritesNothing) {
  // A source past what opening reads (4 GiB): a sparse file, so the test stores nothing.
  const fs::path huge = dir / "huge.mp4";
  const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  // One byte more than 2^32, the smallest size that has to be refused.
  ASSERT_EQ(::ftruncate(fd, off_t{4'294'967'297}), 0);
  ::close(fd);
  ::mkfifo((dir / "pipe.gif").c_str(), 0600);
  // The cases cover the source file, the shape of the annotations and the redaction check. Opening
  // a pipe that has no writer would block, so the save has to see that it is not a regular file
  // before it reads from it.
  const struct {
    std::string annotations;
    std::optional<std::string> source;
    ErrorCode code;
    const char* message;  // empty: not compared
  } cases[] = {
      {"[]", huge.string(), ErrorCode::too_large,
       "the source file would hold 4294967297 bytes, more than the 4294967296 a document can open again"},
      {"[]", (dir / "pipe.gif").string(), ErrorCode::io, "not a regular file"},
      {"[]", (dir / "gone.gif").string(), ErrorCode::not_found, ""},
      {R"({"kind":"rect"})", std::nullopt, ErrorCode::invalid, "invalid type: map, expected a sequence"},
      {"5", std::nullopt, ErrorCode::invalid, "invalid type: integer `5`, expected a sequence"},
      {R"([{"kind":"rect","id":"r"}])", std::nullopt, ErrorCode::invalid, "missing field `bounds`"},
      {"[" + testing::unverifiable_redaction() + "]", std::nullopt, ErrorCode::redaction_failed,
       "a redaction could not be verified; nothing was written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.annotations + " " + c.source.value_or(""));
    SaveRequest bad = request(c.annotations);
    bad.source_path = c.source;
    const auto saved = save_document_impl(state, bad, (dir / "never.lorvane").string());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, c.code) << saved.error().message;
    if (*c.message != '\0') {
      EXPECT_EQ(saved.error().message, c.message);
    }
  }
  EXPECT_FALSE(fs::exists(dir / "never.lorvane"));
  // The two are huge.mp4 and pipe.gif. A temporary file left by a refused save would make it
  // three, even if never.lorvane itself was not there.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2);  // the two sources, nothing more
}

TEST_F(DocumentFiles, EntriesUpToWhatOpeningReadsAreSavedAndNoLarger) {
  testing::write_file(dir / "clip.gif", "ten bytes!");
  SaveRequest media = request("[" + testing::red_box(1, 1, 2, 2) + "]");
  media.source_path = (dir / "clip.gif").string();
  const fs::path file = dir / "capped.lorvane";
  // This first save, under the default caps, only serves to learn the size of the JSON entry. The
  // later saves store the same content, so the size holds for them too.
  ASSERT_TRUE(save_document_impl(state, media, file.string()));
  const std::uint64_t json_size = entry_text(file, "lorvane/document.json").size();
  fs::remove(file);

  // The caps are the bytes of the JSON entry and of the source, and "ten bytes!" is exactly 10
  // long. A size equal to its cap has to pass both in the save and in the open.
  const EntryCaps exact{json_size, 10};
  ASSERT_TRUE(save_document_impl(state, media, file.string(), exact));
  const auto opened = open_document_impl(file.string(), exact);
  ASSERT_TRUE(opened) << opened.error().message;
  // Called only to have the folder removed at the end; the path itself is not needed.
  handed_out(opened->source_path);
  fs::remove(file);

  // Each of the two refused saves lowers one cap by a single byte and leaves the other exact, so
  // the message shows which cap was hit.
  const auto long_json = save_document_impl(state, media, file.string(), {json_size - 1, 10});
  ASSERT_FALSE(long_json);
  EXPECT_EQ(long_json.error(),
            (CmdError{ErrorCode::too_large, "lorvane/document.json would hold " + std::to_string(json_size) +
                                                " bytes, more than the " + std::to_string(json_size - 1) +
                                                " a document can open again"}));
  const auto long_source = save_document_impl(state, media, file.string(), {json_size, 9});
  ASSERT_FALSE(long_source);
  EXPECT_EQ(long_source.error(),
            (CmdError{ErrorCode::too_large,
                      "the source file would hold 10 bytes, more than the 9 a document can open again"}));
  // The file of the accepted save was removed above, so its absence shows that neither refused
  // save wrote one.
  EXPECT_FALSE(fs::exists(file));
}

// The JSON entry's values are held to one cap both ways: what a save writes with a cap opens with it.
TEST_F(DocumentFiles, JsonValuesUpToWhatOpeningParsesAreSavedAndNoMore) {
  const SaveRequest boxes =
      request("[" + testing::red_box(1, 1, 2, 2) + "," + testing::red_box(3, 3, 2, 2) + "]");
  const fs::path file = dir / "counted.lorvane";
  ASSERT_TRUE(save_document_impl(state, boxes, file.string()));
  // The values of the parsed tree, containers included, and the keys of its objects.
  std::uint64_t tree = 0;
  // Counts one for each value and one more for each key of an object. For {"a":[1,2]} that is the
  // object, its key, the array and two numbers, 5 in all. It is a std::function because the lambda
  // has to call itself by name.
  const std::function<void(const Json&)> count = [&](const Json& value) {
    ++tree;
    if (value.is_object()) tree += value.size();
    if (value.is_structured())
      for (const Json& item : value) count(item);
  };
  count(Json::parse(entry_text(file, "lorvane/document.json")));
  // Makes sure the count went through a real tree before the caps are built from it.
  ASSERT_GT(tree, 20u);
  // Sets the cap on values alone; the caps on sizes keep their defaults, so they do not get in the
  // way here.
  const auto counted = [&](std::uint64_t cap) {
    return open_document_impl(file.string(), {.json_values = cap});
  };
  const auto opened = counted(tree);
  ASSERT_TRUE(opened) << opened.error().message;
  handed_out(opened->source_path);
  // One text serves for both directions: the open and the save must refuse a tree one value over
  // the cap with the same words.
  const std::string refusal = "lorvane/document.json holds more than the " + std::to_string(tree - 1) +
                              " JSON values a document can open";
  EXPECT_EQ(counted(tree - 1).error(), (CmdError{ErrorCode::too_large, refusal}));
  fs::remove(file);

  ASSERT_TRUE(save_document_impl(state, boxes, file.string(), {.json_values = tree}));
  fs::remove(file);
  EXPECT_EQ(save_document_impl(state, boxes, file.string(), {.json_values = tree - 1}).error(),
            (CmdError{ErrorCode::too_large, refusal}));
  EXPECT_FALSE(fs::exists(file));
}

// An archive with the program's own entries as the test writes them.
void write_document(const fs::path& file, const std::string& json,
                    std::vector<std::pair<std::string, std::string>> more = {}) {
  lv_ora::Document document{2, 2, {}};
  document.layers.push_back({.name = "Background", .pixels = testing::gradient(2, 2)});
  // The JSON entry goes in front of the others. This has to be done before the loop below, since
  // an insertion moves the strings that the spans would point to.
  more.insert(more.begin(), {"lorvane/document.json", json});
  std::vector<lv_ora::ExtraEntry> extras;
  for (const auto& [name, bytes] : more) {
    // The span does not own its bytes. They belong to the strings in more, which therefore has to
    // stay as it is until the archive is written.
    extras.push_back({name, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())});
  }
  // A gtest assertion here would only leave this helper and let the test go on without its file.
  // The exception ends the test.
  if (!lv_ora::write_with_extras(file, document, extras))
    throw std::runtime_error("cannot write the archive");
}

// The source entry, up to 4 GiB, goes to its copy as it is inflated: opening costs what the program
// itself takes, however large the source. The open runs in a process of its own, whose peak memory is
// its own alone.
TEST_F(DocumentFiles, ALargeSourceIsCopiedWithoutBeingHeld) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  constexpr std::uint64_t kSourceBytes = 256 * kMiB;
  const fs::path clip = dir / "clip.gif";
  testing::write_file(clip, "");
  fs::resize_file(clip, kSourceBytes);  // zeros, which take no room on disk
  SaveRequest media = request("[]");
  media.source_path = clip.string();
  const fs::path file = dir / "big.lorvane";
  ASSERT_TRUE(save_document_impl(state, media, file.string()));

  // The probe gets the document's path, and its output is taken as the path of the copy followed
  // by one line end.
  const auto run = lv_test::run_child({LV_DOCUMENT_PROBE, file.string()}, std::chrono::seconds(120));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // Without this, an empty output would make the size() - 1 below wrap around.
  ASSERT_FALSE(run.output.empty());
  const fs::path copy = handed_out(run.output.substr(0, run.output.size() - 1));
  EXPECT_EQ(fs::file_size(copy), kSourceBytes);
  // A sanitizer takes memory of its own, which would hide what the open uses, so only the copy's
  // size is checked under one. Otherwise the bound is a sixteenth of the source, far too little to
  // hold it whole.
  if (!lv_test::under_sanitizer()) {
    EXPECT_LE(run.work_peak_bytes(), 16 * kMiB);
  }
}

TEST_F(DocumentFiles, OpenAcceptsOnlyWhatASaveWrites) {
  // One message covers a file whose JSON does not parse, has a repeated key or another format, or
  // names a source entry that is absent or not acceptable.
  const std::string not_ours = "this file was not saved by Lorvane (no editable objects in it)";
  const std::string newer = "this document was saved by a newer Lorvane; update to open it";
  const std::string source = R"("source":{"entry":"lorvane/source.png"})";
  const std::pair<std::string, std::string> png = {"lorvane/source.png", "png bytes"};
  // Only a number of 2 or more counts as newer, however it is written: 2, 2.0, 3e0 or the largest
  // 64-bit value. 1.5, -3, the string "2" and no version at all still open. The source must be
  // "lorvane/source." with a short lower-case alphanumeric extension, so source.PNG is refused
  // although the archive has it, and so is stack.xml, which belongs to the OpenRaster format
  // itself.
  const struct {
    std::string json;
    std::vector<std::pair<std::string, std::string>> more;
    std::string refusal;  // empty: opens
  } cases[] = {
      {R"({"format":"lorvane","version":1,)" + source + "}", {png}, ""},
      {R"({"format":"lorvane","version":1.5,)" + source + "}", {png}, ""},
      {R"({"format":"lorvane","version":-3,)" + source + "}", {png}, ""},
      {R"({"format":"lorvane","version":"2",)" + source + "}", {png}, ""},
      {R"({"format":"lorvane",)" + source + "}", {png}, ""},
      {R"({"format":"lorvane","version":1.0,)" + source + "}", {png}, ""},
      {R"({"format":"lorvane","version":2,)" + source + "}", {png}, newer},
      {R"({"format":"lorvane","version":2.0,)" + source + "}", {png}, newer},
      {R"({"format":"lorvane","version":3e0,)" + source + "}", {png}, newer},
      {R"({"format":"lorvane","version":18446744073709551615,)" + source + "}", {png}, newer},
      {R"({"format":"Lorvane",)" + source + "}", {png}, not_ours},
      {R"({"version":1,)" + source + "}", {png}, not_ours},
      {R"(["lorvane"])", {png}, not_ours},
      {R"({"format":"lorvane",)" + source + R"(,"format":"lorvane"})", {png}, not_ours},  // duplicate key
      {"not json", {png}, not_ours},
      {R"({"format":"lorvane"})", {png}, not_ours},
      {R"({"format":"lorvane",)" + source + "}", {}, not_ours},  // the entry is missing
      {R"({"format":"lorvane","source":{"entry":"lorvane/source.PNG"}})",
       {{"lorvane/source.PNG", "x"}},
       not_ours},
      {R"({"format":"lorvane","source":{"entry":"stack.xml"}})", {}, not_ours},
      {R"({"format":"lorvane","source":{"entry":"lorvane/source.tar-gz"}})",
       {{"lorvane/source.tar-gz", "x"}},
       not_ours},
      {R"({"format":"lorvane","source":{"entry":"lorvane/source.gif"}})",
       {{"lorvane/source.gif", "GIF"}},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const fs::path file = dir / "case.lorvane";
    write_document(file, c.json, c.more);
    const auto opened = open_document_impl(file.string());
    if (c.refusal.empty()) {
      ASSERT_TRUE(opened) << opened.error().message;
      // The source bytes are not a real picture in any of these cases, so an open copies them
      // without decoding them.
      handed_out(opened->source_path);
      EXPECT_EQ(opened->annotations, Json::array());  // none stored
      EXPECT_EQ(opened->crop, Json(nullptr));
    } else {
      ASSERT_FALSE(opened);
      EXPECT_EQ(opened.error(), CmdError::invalid(c.refusal));
    }
  }
}

TEST_F(DocumentFiles, OtherFilesAreRefused) {
  // A proper OpenRaster file, but without the JSON entry that a save adds, so it is refused in the
  // same words as a damaged entry.
  const fs::path foreign = dir / "other.ora";
  lv_ora::Document document{2, 2, {}};
  document.layers.push_back({.name = "Layer", .pixels = testing::gradient(2, 2)});
  ASSERT_TRUE(lv_ora::write(foreign, document));
  EXPECT_EQ(open_document_impl(foreign.string()).error(),
            CmdError::invalid("this file was not saved by Lorvane (no editable objects in it)"));

  testing::write_file(dir / "words.lorvane", "not an archive");
  const auto words = open_document_impl((dir / "words.lorvane").string());
  EXPECT_EQ(words.error().code, ErrorCode::io);
  // Only the prefix is compared, so the detail after it may change.
  EXPECT_TRUE(words.error().message.starts_with("ZIP error: ")) << words.error().message;

  const auto missing = open_document_impl((dir / "missing.lorvane").string());
  EXPECT_EQ(missing.error(), (CmdError{ErrorCode::not_found, "No such file or directory"}));

  // Neither is read: a pipe would block the reader, a folder has no bytes.
  ASSERT_EQ(::mkfifo((dir / "pipe.lorvane").c_str(), 0600), 0);
  EXPECT_EQ(open_document_impl((dir / "pipe.lorvane").string()).error(),
            (CmdError{ErrorCode::io, "not a regular file"}));
  fs::create_directory(dir / "folder.lorvane");
  EXPECT_EQ(open_document_impl((dir / "folder.lorvane").string()).error(),
            (CmdError{ErrorCode::io, "Is a directory"}));
}

TEST_F(DocumentFiles, ForksGoToFreshFoldersInTurn) {
  const auto first = fork_document_impl(state, request("[]"), "Shot 1.png");
  ASSERT_TRUE(first) << first.error().message;
  // Without a name the fork falls back to "Fork"; with one, the picture's extension is replaced,
  // so "Shot 1.png" becomes "Shot 1.lorvane".
  const auto second = fork_document_impl(state, request("[]"), "");
  ASSERT_TRUE(second) << second.error().message;
  const fs::path a = handed_out(*first), b = handed_out(*second);
  EXPECT_EQ(a.filename(), "Shot 1.lorvane");
  EXPECT_EQ(b.filename(), "Fork.lorvane");
  EXPECT_EQ(a.parent_path().parent_path().filename(), "Lorvane-forks");
  // Each folder is named after the process id and a number. The id keeps programs that run at the
  // same time apart, and the number does the same for forks within one process.
  const std::regex numbered(std::to_string(::getpid()) + "-(\\d+)");
  std::smatch m1, m2;
  const std::string na = a.parent_path().filename().string(), nb = b.parent_path().filename().string();
  ASSERT_TRUE(std::regex_match(na, m1, numbered)) << na;
  ASSERT_TRUE(std::regex_match(nb, m2, numbered)) << nb;
  // The first number is not fixed, because other tests in the same process may have forked before.
  // Only the step of one is checked.
  EXPECT_EQ(std::stoull(m2[1]), std::stoull(m1[1]) + 1);
  EXPECT_EQ(layer_names(a), std::vector<std::string>{"Background"});
}

TEST_F(DocumentFiles, ASavedDocumentOpensAsOpenRasterInOutsideTools) {
  LV_REQUIRE_TOOL("/usr/bin/python3");
  LV_REQUIRE_TOOL("/usr/bin/identify");
  const fs::path file = dir / "shared.lorvane";
  ASSERT_TRUE(save_document_impl(state, request("[" + testing::red_box(1, 1, 5, 5) + "]"), file.string()));
  const auto unzipped =
      testing::run_tool({"/usr/bin/python3", "-m", "zipfile", "-e", file.string(), (dir / "x").string()});
  ASSERT_TRUE(unzipped.ok) << unzipped.output;
  std::ifstream mimetype(dir / "x" / "mimetype");
  // OpenRaster readers know the format by this entry, so its text must match exactly, without a
  // line end.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mimetype), {}), "image/openraster");
  EXPECT_EQ(testing::identify(dir / "x" / "mergedimage.png"), "PNG 40 30");
  // This tool is optional: where it is not installed, the checks above still count. The list has
  // two layer files because the red box gives the document an overlay.
  if (testing::installed("/usr/bin/pngcheck")) {
    for (const char* png :
         {"mergedimage.png", "data/layer0.png", "data/layer1.png", "Thumbnails/thumbnail.png"}) {
      const auto checked = testing::run_tool({"/usr/bin/pngcheck", "-q", (dir / "x" / png).string()});
      EXPECT_TRUE(checked.ok) << png << ": " << checked.output;
    }
  }
}

// Checked without making the picture: one at the real limit would take 1 GiB.
TEST(BlankDocument, APictureOfExactlyTheLimitIsAllowedAndOnePixelMoreIsNot) {
  // The limit itself is allowed: 4x3 and 1x12 make exactly 12, 13x1 makes 13. The real limit is
  // 16384 x 16384 = 268435456, and one more row goes past it.
  const struct {
    std::uint64_t limit;
    std::uint32_t width, height;
    bool allowed;
  } cases[] = {
      {12, 4, 3, true},
      {12, 13, 1, false},
      {12, 1, 12, true},
      {AppState::pixel_limit, 16384, 16384, true},
      {AppState::pixel_limit, 16384, 16385, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " within " << c.limit);
    const auto checked = check_blank_request(c.width, c.height, "white", c.limit);
    EXPECT_EQ(checked.has_value(), c.allowed);
    // The second condition keeps error() from being called on a request that was wrongly accepted;
    // the line above has reported that already.
    if (!c.allowed && !checked) {
      EXPECT_EQ(checked.error(),
                (CmdError{ErrorCode::too_large,
                          fmt::format("{}x{} exceeds the limit of {} pixels", c.width, c.height, c.limit)}));
    }
  }
}

TEST(BlankDocument, SizeThenBackgroundThenLimit) {
  AppState state{1u << 30};
  // Some cases break two rules at once to show which is checked first. 0x10 with "White" gets the
  // message about the size, and 20000x20000 with "black" the one about the background. With a
  // valid background the same size passes the side check, since 20000 is still allowed, and then
  // fails on its 400000000 pixels.
  const struct {
    std::uint32_t width, height;
    const char* background;
    std::optional<CmdError> refusal;
  } cases[] = {
      {0, 10, "White", CmdError::invalid("a new picture must be 1 to 20000 px on each side")},
      {20001, 10, "white", CmdError::invalid("a new picture must be 1 to 20000 px on each side")},
      {10, 0, "white", CmdError::invalid("a new picture must be 1 to 20000 px on each side")},
      {10, 10, "White", CmdError::invalid("unknown background \"White\" (use \"white\" or \"transparent\")")},
      {20000, 20000, "black",
       CmdError::invalid("unknown background \"black\" (use \"white\" or \"transparent\")")},
      {20000, 20000, "transparent",
       CmdError{ErrorCode::too_large, "20000x20000 exceeds the limit of 268435456 pixels"}},
      {8, 6, "transparent", std::nullopt},
      {3, 2, "white", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " " << c.background);
    const auto made = new_blank_document_impl(state, c.width, c.height, c.background);
    if (c.refusal) {
      ASSERT_FALSE(made);
      EXPECT_EQ(made.error(), *c.refusal);
      continue;
    }
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_EQ(made->width, c.width);
    // The name holds the current date and time, so only its pattern can be checked. The time is
    // written with dots, not with colons, which filter_name() would drop.
    EXPECT_TRUE(
        std::regex_match(made->file_name, std::regex(R"(Lorvane-\d{4}-\d\d-\d\d at \d\d\.\d\d\.\d\d)")))
        << made->file_name;
    auto pixels = state.store.full_image(made->doc_id);
    ASSERT_TRUE(pixels);
    // One value does for all four channels: opaque white is 255 in colour and alpha, and
    // transparent is 0 in each.
    const std::uint8_t fill = std::string_view(c.background) == "white" ? 255 : 0;
    // The width is widened to size_t first, so the product is not worked out in 32 bits. For 8x6
    // it is 192 bytes.
    EXPECT_EQ(pixels->rgba, std::vector<std::uint8_t>(std::size_t{c.width} * c.height * 4, fill));
  }
}

}  // namespace
}  // namespace lv_app_lib::documents
