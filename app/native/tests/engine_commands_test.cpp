// The image engine's commands as the front end calls them: through the dispatcher and the full table,
// on pictures written by the test.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "front_end_calls.hpp"
#include "lv_base/json_read.hpp"
#include "test_files.hpp"

namespace lv_app_lib {
namespace {

using lv_base::json::Json;
using testing::FrontEndCalls;
using testing::ScratchDir;

// Runs the commands that open, close, preload and count pictures, and compares their JSON replies
// with files the test has just written. The helpers send a command through the dispatcher, insist
// on a successful reply and parse it, so tests of refusals use the plain call instead. The
// fixture's application state is shared by the calls of one test: a picture opened or preloaded by
// one call is found in the cache by the next, and the statistics follow it. Named pipes stand for
// files that could block a reader.
class EngineCommands : public FrontEndCalls {
 protected:
  // The answer's JSON, after checking that the call succeeded.
  Json answer(const std::string& command, const Json& args) {
    Reply reply = call(command, args.dump());
    EXPECT_EQ(reply.kind, Reply::Kind::json) << reply.body;
    auto parsed = lv_base::json::parse_strict(reply.body);
    EXPECT_TRUE(parsed) << reply.body;
    // The checks above record a failure without leaving the function, so a reply that does not
    // parse becomes a null value here and the optional is not read while empty.
    return parsed ? *parsed : Json();
  }

  Json open(const std::filesystem::path& path) { return answer("open_image", {{"path", path.string()}}); }
  Json stats() { return answer("engine_stats", Json::object()); }

  std::string write_picture(const std::string& name, std::uint32_t width, std::uint32_t height) {
    auto path = dir / name;
    testing::write_file(path, testing::png_bytes(width, height, testing::gradient_rgba(width, height)));
    // The summary's path is compared with this one, so symbolic links in the temporary folder's
    // own path are resolved first.
    return std::filesystem::canonical(path).string();
  }

  ScratchDir dir;
};

// Keeps the keys in the order of the reply, so the tests that compare whole lists also fix the
// order of the fields.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST_F(EngineCommands, OpenSummarisesThePictureAndASecondOpenComesFromTheCache) {
  const std::string path = write_picture("wide picture.png", 1000, 700);
  Json first = open(path);
  EXPECT_EQ(keys_of(first),
            (std::vector<std::string>{"docId", "path", "fileName", "format", "fileSize", "width", "height",
                                      "tileSize", "levels", "exifOrientation", "iccProfile", "colorConverted",
                                      "sourceBitDepth", "hasAlpha", "timings", "memoryBytes", "fromCache",
                                      "derived"}));
  EXPECT_EQ(first["path"], path);
  EXPECT_EQ(first["fileName"], "wide picture.png");
  EXPECT_EQ(first["format"], "png");
  EXPECT_EQ(first["fileSize"], std::filesystem::file_size(path));
  EXPECT_EQ(first["width"], 1000);
  EXPECT_EQ(first["height"], 700);
  EXPECT_EQ(first["tileSize"], 512);
  // At 512 a tile, 1000 × 700 needs 2 × 2 tiles. Its half, 500 × 350, fits in one, and the list
  // ends there.
  EXPECT_EQ(first["levels"], Json::parse(R"([{"width":1000,"height":700,"cols":2,"rows":2},
                                              {"width":500,"height":350,"cols":1,"rows":1}])"));
  // Both levels count, at 4 bytes a pixel: (700,000 + 175,000) × 4 = 3,500,000.
  EXPECT_EQ(first["memoryBytes"], 3'500'000);
  EXPECT_EQ(keys_of(first["timings"]),
            (std::vector<std::string>{"decodeMs", "orientMs", "colorMs", "pyramidMs", "totalMs"}));
  EXPECT_EQ(first["fromCache"], false);
  EXPECT_EQ(first["derived"], false);

  Json again = answer("open_image", {{"path", path}, {"extra", {1, 2}}});  // undeclared keys are ignored
  EXPECT_EQ(again["docId"], first["docId"]);
  EXPECT_EQ(again["fromCache"], true);
  // A cached open repeats the times of the first decode and does not measure its own.
  EXPECT_EQ(again["timings"], first["timings"]);
}

TEST_F(EngineCommands, StatsFollowOpenAndClose) {
  Json before = stats();
  EXPECT_EQ(keys_of(before),
            (std::vector<std::string>{"openImages", "residentBytes", "budgetBytes", "tilesServed",
                                      "avgTileMs", "thumbsServed", "avgThumbMs"}));
  EXPECT_EQ(before["openImages"], 0);
  EXPECT_EQ(before["budgetBytes"], 1u << 30);
  EXPECT_EQ(before["tilesServed"], 0);
  EXPECT_EQ(before["avgTileMs"], 0.0);  // nothing served: no division by zero
  EXPECT_EQ(before["avgThumbMs"], 0.0);

  Json opened = open(write_picture("small.png", 40, 30));
  Json during = stats();
  EXPECT_EQ(during["openImages"], 1);
  EXPECT_EQ(during["residentBytes"], opened["memoryBytes"]);

  // The counters are raised by hand, starting from nothing served: 10,000,000 ns over 4 tiles is
  // 2.5 ms each.
  state->counters.tiles_served += 4;
  state->counters.tile_ns += 10'000'000;
  EXPECT_EQ(stats()["avgTileMs"], 2.5);

  EXPECT_EQ(answer("close_image", {{"docId", opened["docId"]}}), Json(nullptr));
  EXPECT_EQ(stats()["openImages"], 0);
  EXPECT_EQ(answer("close_image", {{"docId", 987654}}), Json(nullptr));  // never opened: still null
}

TEST_F(EngineCommands, FailuresComeBackAsCommandErrors) {
  testing::write_file(dir / "notes.png", "these are words, not pixels");
  testing::write_file(dir / "notes.txt", "these are words, not pixels");
  std::filesystem::create_directory(dir / "folder.png");
  // A pipe that already holds a picture's bytes, so that a reader that wrongly opens it is not stuck.
  ASSERT_EQ(::mkfifo((dir / "fed.png").c_str(), 0600), 0);
  // Opening for both reading and writing gives the pipe a reader and a writer at once, so neither
  // this open nor the write below waits for another process. The descriptor stays open through the
  // loop, because a pipe loses its contents when its last end closes.
  const int feeder = ::open((dir / "fed.png").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(feeder, 0);
  const auto png = testing::png_bytes(2, 2, testing::gradient_rgba(2, 2));
  ASSERT_EQ(::write(feeder, png.data(), png.size()), ssize_t(png.size()));
  struct Case {
    std::filesystem::path path;
    const char* code;
  };
  // The same words give two codes: with a .png name they reach the decoder and fail there, while
  // .txt is turned away as a type. The folder, the pipe and the device are not regular files and
  // answer io; /dev/zero would otherwise be read without end.
  const Case cases[] = {
      {dir / "missing.png", "not_found"},
      {dir / "notes.png", "decode_failed"},
      {dir / "notes.txt", "unsupported"},
      {dir / "folder.png", "io"},
      {dir / "fed.png", "io"},
      {"/dev/zero", "io"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    Reply reply = call("open_image", Json{{"path", c.path.string()}}.dump());
    ASSERT_EQ(reply.kind, Reply::Kind::command_error);
    EXPECT_EQ(Json::parse(reply.body)["code"], c.code) << reply.body;
  }
  ::close(feeder);
}

TEST_F(EngineCommands, PreloadAnswersAtOnceAndFillsTheCache) {
  EXPECT_EQ(answer("preload_images", {{"paths", Json::array()}}), Json(nullptr));

  // Pipes nobody writes to, more of them than there are preload workers, are refused without waiting
  // for a writer.
  std::vector<std::string> paths;
  for (const char* name : {"stuck-1.png", "stuck-2.png", "stuck-3.png"}) {
    ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0);
    paths.push_back((dir / name).string());
  }
  const std::string path = write_picture("ahead.png", 64, 64);
  paths.push_back(path);
  paths.push_back((dir / "gone.png").string());
  // The call answers null although four of the five paths cannot be loaded: a failed preload is
  // not reported here.
  EXPECT_EQ(answer("preload_images", {{"paths", paths}}), Json(nullptr));

  const bool idle =
      state->preloads.wait_until_idle(std::chrono::steady_clock::now() + std::chrono::seconds(60));
  // A plain expectation, so that after a failure the test goes on to the loop below, which
  // releases any stuck worker.
  EXPECT_TRUE(idle) << "a preload is stuck";
  for (const char* name : {"stuck-1.png", "stuck-2.png", "stuck-3.png"}) {
    // Frees a preload that did wait on its pipe.
    const int writer = ::open((dir / name).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // A non-blocking open for writing fails when nobody is reading the pipe, so a negative
    // descriptor is the normal case.
    if (writer >= 0) ::close(writer);
  }
  // Just ahead.png was stored; the pipes and the missing file left nothing behind.
  EXPECT_EQ(stats()["openImages"], 1);
  EXPECT_EQ(open(path)["fromCache"], true);
}

}  // namespace
}  // namespace lv_app_lib
