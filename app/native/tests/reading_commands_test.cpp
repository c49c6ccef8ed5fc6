// Reading an open picture as the front end asks for it: its text and the corners of a sheet in it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands/reading.hpp"
#include "front_end_calls.hpp"
#include "lv_base/json_read.hpp"
#include "test_files.hpp"

namespace lv_app_lib {
namespace {

using lv_base::json::Json;
using testing::FrontEndCalls;

// A light picture with a dark rectangle over [left, right) × [top, bottom).
std::vector<std::uint8_t> sheet_rgba(std::uint32_t width, std::uint32_t height, std::uint32_t left,
                                     std::uint32_t top, std::uint32_t right, std::uint32_t bottom) {
  // The bounds are half-open, so left == right or top == bottom leaves no dark pixel. The tests
  // pass four zeros to get a plain light picture.
  std::vector<std::uint8_t> rgba;
  // Widening before the multiplication keeps the byte count, four per pixel, from wrapping at 32
  // bits.
  rgba.reserve(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const bool dark = x >= left && x < right && y >= top && y < bottom;
      const std::uint8_t grey = dark ? 40 : 230;
      rgba.insert(rgba.end(), {grey, grey, grey, 255});
    }
  }
  return rgba;
}

// A text engine that ignores the picture and fails with the error it was built with, so that a
// test can choose what recognize_text_impl gets back.
class ScriptedText final : public lv_edit::vision::TextBackend {
 public:
  explicit ScriptedText(lv_edit::EditError error) : error_(std::move(error)) {}
  std::expected<lv_edit::vision::Reading, lv_edit::EditError> read(
      const lv_edit::RgbaRaster&) const override {
    return std::unexpected(error_);
  }

 private:
  lv_edit::EditError error_;
};

class ReadingCommands : public FrontEndCalls {
 protected:
  // Writes the pixels as a PNG in the scratch folder, opens it through the open_image command and
  // returns its docId for later calls. A second call in one test would overwrite page.png.
  std::uint64_t open_picture(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba) {
    const auto path = dir / "page.png";
    testing::write_file(path, testing::png_bytes(width, height, rgba));
    Reply reply = call("open_image", Json{{"path", path.string()}}.dump());
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(reply.kind, Reply::Kind::json) << reply.body;
    return Json::parse(reply.body)["docId"].get<std::uint64_t>();
  }

  testing::ScratchDir dir;
};

TEST_F(ReadingCommands, ASheetAnswersItsCornersClockwiseFromTheTopLeft) {
  const std::uint64_t id = open_picture(400, 300, sheet_rgba(400, 300, 100, 75, 300, 225));
  Reply reply = call("detect_document", Json{{"docId", id}}.dump());
  ASSERT_EQ(reply.kind, Reply::Kind::json) << reply.body;
  const Json answer = Json::parse(reply.body);
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(answer.begin().key(), "quad");
  // Clockwise in picture pixels, taken from the rectangle drawn above: left 100, top 75, right
  // 300, bottom 225. Each coordinate may be off by up to 3 pixels.
  const double expected[4][2] = {{100, 75}, {300, 75}, {300, 225}, {100, 225}};
  ASSERT_EQ(answer["quad"].size(), 4u);
  for (std::size_t t = 0; t < 4; ++t) {
    EXPECT_NEAR(answer["quad"][t]["x"].get<double>(), expected[t][0], 3) << reply.body;
    EXPECT_NEAR(answer["quad"][t]["y"].get<double>(), expected[t][1], 3) << reply.body;
  }
  EXPECT_GE(answer["confidence"].get<double>(), 0.5);
  EXPECT_LE(answer["confidence"].get<double>(), 1.0);
}

TEST_F(ReadingCommands, APictureWithoutASheetAnswersNoCorners) {
  const std::uint64_t id = open_picture(64, 48, sheet_rgba(64, 48, 0, 0, 0, 0));
  Reply reply = call("detect_document", Json{{"docId", id}}.dump());
  ASSERT_EQ(reply.kind, Reply::Kind::json) << reply.body;
  // The whole body is compared as text, so the order of the keys and the spelling 0.0 are part of
  // the answer.
  EXPECT_EQ(reply.body, R"({"quad":null,"confidence":0.0})");
}

TEST_F(ReadingCommands, APictureWithoutTextAnswersNoLines) {
  const std::uint64_t id = open_picture(64, 48, sheet_rgba(64, 48, 0, 0, 0, 0));
  Reply reply = call("recognize_text", Json{{"docId", id}}.dump());
  ASSERT_EQ(reply.kind, Reply::Kind::json) << reply.body;
  EXPECT_EQ(reply.body, "[]");
}

// This test opens no picture, so the id 4242 names nothing, and both commands must give the same
// error word for word.
TEST_F(ReadingCommands, APictureThatIsNotOpenIsNotFound) {
  for (const char* command : {"recognize_text", "detect_document"}) {
    Reply reply = call(command, Json{{"docId", 4242}}.dump());
    EXPECT_EQ(reply.kind, Reply::Kind::command_error) << command;
    EXPECT_EQ(reply.body, R"({"code":"not_found","message":"io error: image is not open"})") << command;
  }
}

// Each kind of engine error becomes the one code unavailable, while the message keeps the kind's
// own prefix: invalid("odd") reads "invalid edit: odd".
TEST_F(ReadingCommands, EveryFailureOfTheTextEngineIsUnavailable) {
  const std::uint64_t id = open_picture(8, 8, sheet_rgba(8, 8, 0, 0, 0, 0));
  struct Case {
    lv_edit::EditError error;
    std::string message;
  };
  const Case cases[] = {
      {lv_edit::EditError::unavailable("the English text recognition data is missing"),
       "unavailable: the English text recognition data is missing"},
      {lv_edit::EditError::failed("the engine could not read the picture"),
       "edit failed: the engine could not read the picture"},
      {lv_edit::EditError::invalid("odd"), "invalid edit: odd"},
  };
  for (const Case& c : cases) {
    // Called directly and not through the front end, so that the scripted engine can be passed in.
    // The same open picture serves each case.
    auto lines = commands::recognize_text_impl(*state, id, ScriptedText(c.error));
    ASSERT_FALSE(lines);
    EXPECT_EQ(lines.error(), (CmdError{ErrorCode::unavailable, c.message}));
  }
}

}  // namespace
}  // namespace lv_app_lib
