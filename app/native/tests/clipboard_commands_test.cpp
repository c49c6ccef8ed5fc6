// The clipboard and region commands as the front end calls them, over a clipboard in memory.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_clipboard.hpp"
#include "front_end_calls.hpp"
#include "lv_base/json_read.hpp"
#include "pictures_in_store.hpp"

namespace lv_app_lib {
namespace {

using lv_base::json::Json;
using Kind = lv_capture::ClipboardFault::Kind;

using testing::failure;

// Runs each command through the base class with a fake clipboard behind it, so a test arranges
// `board->content` or `board->fault`, makes a call, and then looks at the reply and at what the
// clipboard holds.
class ClipboardCommands : public testing::FrontEndCalls {
 protected:
  // Delegates so that a single fake goes both to the base class and to `board`; with two separate
  // fakes, tests would set up one clipboard while the commands used the other.
  ClipboardCommands() : ClipboardCommands(std::make_shared<testing::FakeClipboard>()) {}
  explicit ClipboardCommands(std::shared_ptr<testing::FakeClipboard> fake) : FrontEndCalls(fake), board(fake) {}

  // A reply of the wrong kind is recorded with its body and the test goes on. A body that strict
  // parsing rejects comes back as a null Json.
  Json answer(const std::string& command, const Json& args) {
    Reply reply = call(command, args.dump());
    EXPECT_EQ(reply.kind, Reply::Kind::json) << reply.body;
    auto parsed = lv_base::json::parse_strict(reply.body);
    return parsed ? *parsed : Json();
  }
  // Null when the clipboard holds text or nothing. The pointer looks into `board->content`, so
  // fetch it again after any copy or assignment.
  const lv_capture::ClipboardPixels* held_picture() const {
    return std::get_if<lv_capture::ClipboardPixels>(&board->content);
  }

  std::shared_ptr<testing::FakeClipboard> board;
  // Opened before each test body runs; `state` belongs to the base class and so already exists at
  // this point.
  std::uint64_t doc_id = testing::store_picture(*state, testing::gradient(120, 70));
};

TEST_F(ClipboardCommands, CopyFlattenedPutsThePictureItselfAndReports) {
  const Json report = answer("copy_flattened", {{"docId", doc_id}, {"annotations", Json::array()}});
  // The keys are compared as a list, so their order in the reply is checked as well as their
  // names.
  std::vector<std::string> keys;
  for (const auto& [key, value] : report.items()) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"width", "height", "renderMs", "redactionsVerified", "warnings"}));
  EXPECT_EQ(report["width"], 120);
  EXPECT_EQ(report["height"], 70);
  // The time differs from run to run, so only its type is fixed: a floating point number, even
  // when it is whole.
  EXPECT_TRUE(report["renderMs"].is_number_float());
  EXPECT_EQ(report["redactionsVerified"], true);
  EXPECT_EQ(report["warnings"], Json::array());
  ASSERT_NE(held_picture(), nullptr);
  // Without annotations or crop, the copied bytes must equal the source pixels exactly.
  EXPECT_EQ(held_picture()->bytes, testing::gradient_rgba(120, 70));
}

TEST_F(ClipboardCommands, CopyFlattenedSnapsTheCropOutward) {
  // Across, the crop runs from 10 to 110.5; the right edge moves out to 111, giving a width of
  // 101. Down, it runs from 10 to 60, already whole, so the height stays 50. A null `pad` is
  // accepted.
  const Json report = answer(
      "copy_flattened",
      {{"docId", doc_id}, {"annotations", Json::array()}, {"crop", {10, 10, 100.5, 50}}, {"pad", nullptr}});
  EXPECT_EQ(report["width"], 101);
  EXPECT_EQ(report["height"], 50);
  ASSERT_NE(held_picture(), nullptr);
  EXPECT_EQ(held_picture()->width, 101u);
}

TEST_F(ClipboardCommands, AFailedCopyLeavesTheClipboardAlone) {
  // Text is put there first so that a copy which cleared or replaced the content before failing
  // would show.
  board->content = std::string("before");
  EXPECT_EQ(
      call("copy_flattened", Json{{"docId", doc_id},
                                  {"annotations", Json::parse("[" + testing::unverifiable_redaction() + "]")}}
                                 .dump())
          .kind,
      Reply::Kind::command_error);
  ASSERT_TRUE(std::holds_alternative<std::string>(board->content));
  EXPECT_EQ(std::get<std::string>(board->content), "before");

  // Both faults carry the code `io`; the kind of fault only chooses the words in front of its
  // detail.
  board->fault = lv_capture::ClipboardFault{Kind::unavailable, "no display"};
  const std::string args = Json{{"docId", doc_id}, {"annotations", Json::array()}}.dump();
  EXPECT_EQ(call("copy_flattened", args), failure("io", "clipboard unavailable: no display"));
  board->fault = lv_capture::ClipboardFault{Kind::refused, "too big"};
  EXPECT_EQ(call("copy_flattened", args), failure("io", "could not write to clipboard: too big"));
  EXPECT_EQ(call("write_clipboard_text", R"({"text":"x"})"),
            failure("io", "could not write to clipboard: too big"));
}

TEST_F(ClipboardCommands, TextGoesOnAndComesBackUnchanged) {
  EXPECT_EQ(call("read_clipboard_text", "{}").body, "null");  // empty clipboard
  // A line break and a three-byte UTF-8 character have to survive JSON escaping in both
  // directions.
  const std::string text = "line one\nzweite Zeile \xE2\x9C\x93";
  EXPECT_EQ(call("write_clipboard_text", Json{{"text", text}}.dump()).body, "null");
  EXPECT_EQ(answer("read_clipboard_text", Json::object()), text);

  answer("copy_region", {{"docId", doc_id}, {"rect", {0, 0, 4, 4}}});
  EXPECT_EQ(call("read_clipboard_text", "{}").body, "null");  // a picture and no text

  // When reading text, a refused transfer counts as having no text and gives null, while an
  // unavailable clipboard is an error.
  board->fault = lv_capture::ClipboardFault{Kind::refused, "timed out"};
  EXPECT_EQ(call("read_clipboard_text", "{}").body, "null");
  board->fault = lv_capture::ClipboardFault{Kind::unavailable, "no display"};
  EXPECT_EQ(call("read_clipboard_text", "{}"), failure("io", "clipboard unavailable: no display"));
}

TEST_F(ClipboardCommands, RegionPicturesLeaveAnnotationsOutAndTheShapeIn) {
  // The rect spans 10.5 to 30.5 on both axes and snaps outward to 10 to 31, hence 21 pixels each
  // way.
  const Json layer =
      answer("region_image", {{"docId", doc_id}, {"rect", {10.5, 10.5, 20, 20}}, {"shape", nullptr}});
  EXPECT_EQ(layer["width"], 21);
  EXPECT_EQ(layer["height"], 21);
  // The characters after the comma are how the PNG signature begins in base64.
  EXPECT_TRUE(layer["dataUrl"].get<std::string>().starts_with("data:image/png;base64,iVBORw0KGgo"));

  EXPECT_EQ(
      call("copy_region", Json{{"docId", doc_id}, {"rect", {0, 0, 20, 10}}, {"shape", "ellipse"}}.dump())
          .body,
      "null");
  ASSERT_NE(held_picture(), nullptr);
  EXPECT_EQ(held_picture()->width, 20u);
  // The first four bytes are the top left pixel. It lies outside the ellipse that fills the 20 by
  // 10 rect, so it must be fully transparent.
  EXPECT_EQ(std::vector<std::uint8_t>(held_picture()->bytes.begin(), held_picture()->bytes.begin() + 4),
            (std::vector<std::uint8_t>{0, 0, 0, 0}));

  // The rect starts at x 500, beyond the picture's width of 120. The next two calls fail
  // differently: an id that is not open gets an error from the command, and an absent `rect` is
  // refused while arguments are read.
  EXPECT_EQ(call("region_image", Json{{"docId", doc_id}, {"rect", {500, 0, 5, 5}}}.dump()),
            failure("invalid", "the selection is empty or outside the image"));
  EXPECT_EQ(call("copy_region", Json{{"docId", doc_id + 7}, {"rect", {0, 0, 5, 5}}}.dump()),
            failure("not_found", "io error: image is not open"));
  EXPECT_EQ(call("region_image", Json{{"docId", doc_id}}.dump()).kind, Reply::Kind::refusal);
}

TEST_F(ClipboardCommands, PastedPicturesBecomeDocumentsOrLayers) {
  // Text on the clipboard is no error for the picture commands; they answer null.
  board->content = std::string("just text");
  EXPECT_EQ(call("paste_image", "{}").body, "null");
  EXPECT_EQ(call("clipboard_image_layer", "{}").body, "null");

  // Rows padded to 12 bytes, as toolkits hand them over.
  board->content = lv_capture::ClipboardPixels{2, 2, 12, {1, 2, 3, 255, 4,  5,  6,  255, 0, 0, 0, 0,  //
                                                          7, 8, 9, 255, 10, 11, 12, 255}};
  // Each row has 8 bytes of pixels in a stride of 12, and the last row comes without padding, so
  // the buffer holds 12 + 8 = 20 bytes and must still be accepted.
  const Json layer = answer("clipboard_image_layer", Json::object());
  EXPECT_EQ(layer["width"], 2);
  const Json summary = answer("paste_image", Json::object());
  EXPECT_TRUE(summary["fileName"].get<std::string>().starts_with("Pasted image 20")) << summary.dump();
  auto pasted = state->store.full_image(summary["docId"].get<std::uint64_t>());
  ASSERT_TRUE(pasted);
  // The four padding bytes are gone: 2 x 2 x 4 = 16 bytes, rows directly after one another.
  EXPECT_EQ(pasted->rgba,
            (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));

  board->content = lv_capture::ClipboardPixels{0, 0, 0, {}};
  EXPECT_EQ(call("paste_image", "{}").kind, Reply::Kind::command_error);
  // Two rows of 8 bytes need 16, but only 3 are there; the size check must answer instead of
  // reading past the end.
  board->content = lv_capture::ClipboardPixels{2, 2, 8, {1, 2, 3}};
  EXPECT_EQ(call("clipboard_image_layer", "{}"),
            failure("io", "capture failed: pixel buffer does not match the image size"));
  board->fault = lv_capture::ClipboardFault{Kind::unavailable, "no display"};
  EXPECT_EQ(call("paste_image", "{}"), failure("io", "capture failed: clipboard unavailable: no display"));
}

}  // namespace
}  // namespace lv_app_lib
