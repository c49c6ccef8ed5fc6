// The edit commands as the front end calls them, on pictures written by the test, and the progress
// throttle against a clock the test moves.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands/edit_progress.hpp"
#include "front_end_calls.hpp"
#include "lv_app_lib/protocol.hpp"
#include "lv_base/json_read.hpp"
#include "test_files.hpp"

namespace lv_app_lib {
namespace {

using lv_base::json::Json;
using testing::FrontEndCalls;

using testing::failure;

// Drives the edit commands by name with JSON arguments and checks both the reply and the state
// behind it. An edit takes the single edit slot, reads the open picture from the store and adds
// its result as a new picture with its own docId, which the tests then read back from the store or
// through the tile route. The slot is the shared state that matters most: it must be free again
// after success and failure alike, so many tests probe it after the reply. The last test leaves
// the commands aside and feeds the progress throttle directly.
class EditCommands : public FrontEndCalls {
 protected:
  // Opens a width × height gradient picture and returns its docId.
  std::uint64_t open_picture(std::uint32_t width, std::uint32_t height) {
    const auto path = dir / "shot one.png";
    testing::write_file(path, testing::png_bytes(width, height, testing::gradient_rgba(width, height)));
    Reply reply = call("open_image", Json{{"path", path.string()}}.dump());
    EXPECT_EQ(reply.kind, Reply::Kind::json) << reply.body;
    return Json::parse(reply.body)["docId"].get<std::uint64_t>();
  }

  Reply edit(Json args) { return call("edit_image", args.dump()); }

  // The slot is free: an edit could begin now.
  bool slot_free() {
    // A null result means that someone else holds the slot. In that case finish must not be
    // called, as it would release the other holder's claim.
    if (!state->edit_slot.try_begin()) return false;
    state->edit_slot.finish();
    return true;
  }

  std::vector<std::uint8_t> pixels_of(std::uint64_t doc_id) {
    auto picture = state->store.full_image(doc_id);
    EXPECT_TRUE(picture);
    // A picture missing from the store is recorded as a failure and gives an empty vector, so the
    // comparison that follows fails too instead of reading through an empty result.
    return picture ? picture->rgba : std::vector<std::uint8_t>{};
  }

  testing::ScratchDir dir;
};

TEST_F(EditCommands, AnEditBecomesANewDerivedPictureOfTheSameName) {
  const std::uint64_t id = open_picture(3, 2);
  Reply reply = edit({{"docId", id}, {"op", {{"op", "rotate"}, {"quarterTurns", 1}}}});
  ASSERT_EQ(reply.kind, Reply::Kind::json) << reply.body;
  const Json answer = Json::parse(reply.body);
  EXPECT_EQ(answer["notes"], Json::array());
  const Json& summary = answer["summary"];
  EXPECT_NE(summary["docId"], id);
  EXPECT_EQ(summary["derived"], true);
  EXPECT_EQ(summary["fileName"], "shot one.png");
  EXPECT_EQ(summary["width"], 2);
  EXPECT_EQ(summary["height"], 3);
  // Turned clockwise: the top row is the source's first column, read from the bottom up.
  const std::vector<std::uint8_t> turned = pixels_of(summary["docId"].get<std::uint64_t>());
  // Eight bytes are the whole top row, now two pixels wide. The source's first column holds (0, 1,
  // 7, 255) in its lower row and (0, 0, 7, 255) in its upper one, so the lower pixel comes first.
  EXPECT_EQ(std::vector<std::uint8_t>(turned.begin(), turned.begin() + 8),
            (std::vector<std::uint8_t>{0, 1, 7, 255, 0, 0, 7, 255}));
  EXPECT_EQ(pixels_of(id), testing::gradient_rgba(3, 2));  // the open picture is never changed
  EXPECT_TRUE(slot_free());
}

TEST_F(EditCommands, EveryTileOfTheAnsweredLevelsIsServedAtOnce) {
  const std::uint64_t id = open_picture(1200, 700);
  Reply reply = edit({{"docId", id}, {"op", {{"op", "resize"}, {"width", 1100}, {"height", 650}}}});
  ASSERT_EQ(reply.kind, Reply::Kind::json) << reply.body;
  const Json summary = Json::parse(reply.body)["summary"];
  const std::string doc = std::to_string(summary["docId"].get<std::uint64_t>());
  ASSERT_EQ(summary["levels"].size(), 3u);  // 1100, 550 and 275 wide
  for (std::size_t level = 0; level < summary["levels"].size(); ++level) {
    const Json& info = summary["levels"][level];
    const auto cols = info["cols"].get<std::uint32_t>(), rows = info["rows"].get<std::uint32_t>();
    // The last tile of the level, cut at the picture's edges.
    const std::string route = "/tile/" + doc + "/" + std::to_string(level) + "/" + std::to_string(cols - 1) +
                              "/" + std::to_string(rows - 1);
    // The route is asked straight after the edit's reply, with no open or wait between, so the new
    // picture's smaller levels must be in place by the time the edit answers.
    const SchemeReply tile = protocol::answer(route, *state);
    EXPECT_EQ(tile.status, 200) << route;
    // With tiles of 512, the 1100 × 650 level has 3 columns and 2 rows. Its last tile is 1100 -
    // 1024 = 76 wide and 650 - 512 = 138 high, which makes 76 × 138 × 4 = 41,952 bytes.
    const std::size_t width = info["width"].get<std::uint32_t>() - (cols - 1) * 512;
    const std::size_t height = info["height"].get<std::uint32_t>() - (rows - 1) * 512;
    EXPECT_EQ(tile.body.size(), width * height * 4) << route;
  }
}

TEST_F(EditCommands, TheEditsNotesReachTheEditor) {
  const std::uint64_t id = open_picture(3, 2);
  // An empty list of eyes is not an error: the edit succeeds and says in a note that it found
  // nothing.
  Reply reply = edit({{"docId", id}, {"op", {{"op", "redEye"}, {"eyes", Json::array()}}}});
  ASSERT_EQ(reply.kind, Reply::Kind::json) << reply.body;
  EXPECT_EQ(Json::parse(reply.body)["notes"], Json::array({"no red-eye found"}));
  EXPECT_TRUE(slot_free());
}

TEST_F(EditCommands, ASelectionLimitsTheEditAndARectangleIsTheDefaultShape) {
  const std::uint64_t id = open_picture(4, 4);
  const Json clear = {{"op", "clear"}};
  Reply ellipse = edit({{"docId", id},
                        {"op", clear},
                        {"region", {{"x", 0}, {"y", 0}, {"width", 4}, {"height", 4}}},
                        {"regionShape", "ellipse"}});
  ASSERT_EQ(ellipse.kind, Reply::Kind::json) << ellipse.body;
  std::vector<std::uint8_t> expected = testing::gradient_rgba(4, 4);
  for (std::size_t i = 0; i < expected.size(); i += 4) {
    // A row is 4 pixels of 4 bytes, so i / 16 is the row. For i = 52 the pixel is number 13, at x
    // = 1, y = 3.
    const std::size_t x = i / 4 % 4, y = i / 16;
    // The ellipse is a circle of radius 2 here. A corner pixel's centre lies 1.5 from the middle
    // on both axes, about 2.12 away, so it stays; its neighbours, about 1.58 away, are cleared.
    const bool corner = (x == 0 || x == 3) && (y == 0 || y == 3);
    if (!corner) std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(i), 4, 0);
  }
  EXPECT_EQ(pixels_of(Json::parse(ellipse.body)["summary"]["docId"].get<std::uint64_t>()), expected);

  // Without a shape, or with null, the whole rectangle is cleared, corners included.
  for (Json args : {Json{{"docId", id}, {"op", clear}, {"region", {0, 0, 4, 4}}},
                    Json{{"docId", id}, {"op", clear}, {"region", {0, 0, 4, 4}}, {"regionShape", nullptr}}}) {
    Reply rect = edit(args);
    ASSERT_EQ(rect.kind, Reply::Kind::json) << rect.body;
    // Clearing sets alpha to zero along with the colours. These two calls also give the region as
    // an array of four numbers, where the ellipse call used named fields.
    EXPECT_EQ(pixels_of(Json::parse(rect.body)["summary"]["docId"].get<std::uint64_t>()),
              std::vector<std::uint8_t>(4 * 4 * 4, 0));
  }
}

TEST_F(EditCommands, EveryFailureAnswersItsCodeAndFreesTheSlot) {
  const std::uint64_t id = open_picture(4, 3);
  struct Case {
    Json args;
    Reply expected;
  };
  // The edits are written in array form, the name first and then the fields in order, so
  // {"rotate", 0} means quarterTurns 0. On this 4 × 3 picture a crop at 9, 9 and a region at x =
  // 10 both lie outside and come out empty. The rotation is refused even though its region covers
  // the whole picture. A margin of 9 exceeds twice either side, 8 or 6, and 101 is one past the
  // adjustment limit.
  const Case cases[] = {
      {{{"docId", id + 100}, {"op", {"clear"}}}, failure("not_found", "image is not open")},
      {{{"docId", id}, {"op", {"rotate", 0}}},
       failure("invalid", "invalid edit: quarterTurns must be 1, 2 or 3 (got 0)")},
      {{{"docId", id}, {"op", {"crop", {9, 9, 1, 1}}}},
       failure("invalid", "invalid edit: crop rectangle is empty")},
      {{{"docId", id}, {"op", {"clear"}}, {"region", {10, 0, 1, 1}}},
       failure("invalid", "invalid edit: region is empty")},
      {{{"docId", id}, {"op", {"rotate", 1}}, {"region", {0, 0, 4, 3}}},
       failure("invalid",
               "invalid edit: this edit changes the picture size and cannot be limited to a selection")},
      {{{"docId", id}, {"op", {"extend", 9, 0, 0, 0}}},
       failure("invalid", "invalid edit: each margin must be at most twice the image side on its axis")},
      {{{"docId", id}, {"op", {"removeBackground", "vision"}}},
       failure("unavailable",
               "unavailable: background removal with a subject mask is not available on this system")},
      {{{"docId", id}, {"op", {"adjust", 0, 0, 101, 0, 0}}},
       failure("invalid", "invalid edit: adjustments must be between -100 and 100")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(edit(c.args), c.expected);
    // Checked after every case, so that a slot left taken is reported at the case that kept it and
    // not as a busy reply in the next one.
    EXPECT_TRUE(slot_free());
  }
}

TEST_F(EditCommands, AnEditWhileAnotherHoldsTheSlotIsBusyWhateverItsPicture) {
  const std::uint64_t id = open_picture(2, 2);
  // The pointer leads to the running edit's cancel flag. Holding it lets the test watch the flag
  // from outside, as a working edit would.
  auto running = state->edit_slot.try_begin();  // another edit, or an annotated video export
  ASSERT_NE(running, nullptr);
  const Reply busy = failure("busy", "another edit is still running");
  EXPECT_EQ(edit({{"docId", id}, {"op", {"clear"}}}), busy);
  // This picture is not open, yet the answer is busy and not not_found, so the slot is tried
  // before the picture is looked up.
  EXPECT_EQ(edit({{"docId", 999999}, {"op", {"clear"}}}), busy);
  EXPECT_FALSE(running->load());  // the refused edit did not touch the running one's flag
  EXPECT_EQ(call("cancel_edit", "{}"), (Reply{Reply::Kind::json, "null"}));
  EXPECT_TRUE(running->load());
  state->edit_slot.finish();
  // The cancel above belonged to the finished holder: the next edit starts with its own flag clear
  // and runs to the end.
  EXPECT_EQ(edit({{"docId", id}, {"op", {"clear"}}}).kind, Reply::Kind::json);
}

TEST_F(EditCommands, ACancelWhileNothingRunsDoesNotReachTheNextEdit) {
  const std::uint64_t id = open_picture(2, 2);
  // With nobody holding the slot, the cancel still answers null, and it must not leave a mark that
  // stops the flip below.
  EXPECT_EQ(call("cancel_edit", "{}"), (Reply{Reply::Kind::json, "null"}));
  EXPECT_EQ(edit({{"docId", id}, {"op", {"flip", "vertical"}}}).kind, Reply::Kind::json);
}

TEST_F(EditCommands, ArgumentsThatDoNotReadRefuseTheCallBeforeTheSlotIsTaken) {
  struct Case {
    std::string payload;
    std::string complaint;
  };
  // Edit names are matched with their case, so "Rotate" is unknown. The array form must carry all
  // of an edit's fields: "resize" with 800 alone has one of its two. No picture is opened in this
  // test, so docId 1 would fail later if the arguments were let through.
  const Case cases[] = {
      {R"({"docId":1,"op":{"op":"Rotate","quarterTurns":1}})",
       "`op` for command `edit_image`: unknown variant `Rotate`, expected one of `rotate`, `flip`, `crop`, "
       "`extend`, `upscale`, `perspective`, `redEye`, `removeBackground`, `rotateAngle`, `resize`, `adjust`, "
       "`clear`"},
      {R"({"docId":1,"op":["resize",800]})",
       "`op` for command `edit_image`: invalid length 1, expected struct variant EditOp::Resize with 2 "
       "elements"},
      {R"({"docId":1,"op":{"op":"clear"},"regionShape":"circle"})",
       "`regionShape` for command `edit_image`: unknown variant `circle`, expected `rect` or `ellipse`"},
      {R"({"docId":1,"op":{"op":"clear"},"region":{"x":0,"y":0,"width":5}})",
       "`region` for command `edit_image`: missing field `height`"},
  };
  auto running = state->edit_slot.try_begin();  // a refusal comes before the guard is looked at
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    EXPECT_EQ(call("edit_image", c.payload), (Reply{Reply::Kind::refusal, "invalid args " + c.complaint}));
  }
  state->edit_slot.finish();
}

TEST_F(EditCommands, CapabilitiesListTheFlatMethodAndTheLimit) {
  // The list leaves out the subject mask method, in step with the failure test, where "vision" is
  // answered as unavailable. The limit of 268,435,456 pixels equals 16,384 × 16,384. The reply is
  // compared as text, so the order of its keys counts too.
  EXPECT_EQ(call("edit_capabilities", "{}"),
            (Reply{Reply::Kind::json, R"({"removeBackground":["flat"],"maxPixels":268435456})"}));
}

TEST(ProgressThrottle, SendsAtMostOneEventEvery50Milliseconds) {
  using namespace std::chrono_literals;
  std::chrono::steady_clock::time_point now{};
  std::vector<std::string> sent;
  // The first function receives the payloads that get through, and the second is the clock, so the
  // test controls both sides.
  commands::ProgressThrottle throttle([&](std::string_view payload) { sent.emplace_back(payload); },
                                      [&] { return now; });
  throttle.report(0.1f, "Adjust");  // the first is always sent
  now += 10ms;
  throttle.report(0.2f, "Adjust");
  now += 19ms;
  throttle.report(0.3f, "Adjust");  // three within 30 ms: only the first went out
  now += 21ms;                      // 50 ms after the last event sent
  throttle.report(0.4f, "Adjust");
  // This report comes at 99 ms and the last event went out at 50, so it is 1 ms too early. It is
  // dropped for good: 0.5 does not appear later.
  now += 49ms;
  throttle.report(0.5f, "Adjust");
  now += 51ms;
  throttle.report(1.0f, "Extend: level 1 of 2");
  // The events went out at 0, 50 and 150 ms. The fractions are floats and must print in their
  // short form: 0.1f widened to a double would read 0.10000000149011612.
  EXPECT_EQ(sent, (std::vector<std::string>{R"({"fraction":0.1,"stage":"Adjust"})",
                                            R"({"fraction":0.4,"stage":"Adjust"})",
                                            R"({"fraction":1.0,"stage":"Extend: level 1 of 2"})"}));
}

}  // namespace
}  // namespace lv_app_lib
