// The document and export commands as the front end calls them: through the dispatcher and the full
// command table.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "front_end_calls.hpp"
#include "lv_base/json_read.hpp"
#include "pictures_in_store.hpp"

namespace lv_app_lib {
namespace {

namespace fs = std::filesystem;
using lv_base::json::Json;

// Builds the reply expected when a command's arguments cannot be read. An error from the command
// itself is built with failure() instead, from a code and a message.
Reply refusal(std::string text) { return {Reply::Kind::refusal, std::move(text)}; }
using testing::failure;

class DocumentCommands : public testing::FrontEndCalls {
 protected:
  // Sends the arguments as text and parses the reply strictly. The check on the kind does not stop
  // the test, so a refused command prints its body and the test goes on. A body that does not
  // parse comes back as a null Json.
  Json answer(const std::string& command, const Json& args) {
    Reply reply = call(command, args.dump());
    EXPECT_EQ(reply.kind, Reply::Kind::json) << reply.body;
    auto parsed = lv_base::json::parse_strict(reply.body);
    return parsed ? *parsed : Json();
  }

  // The base fixture is constructed first, so state is ready when this initialiser stores the
  // 40x30 picture.
  std::uint64_t doc_id = testing::store_picture(*state, testing::gradient(40, 30));
  testing::ScratchDir dir;
};

// The crop and the options are sent as arrays and the pad as an object with two of its sides, so
// both ways of writing a structure are covered. The reported size is the crop's 20x10; the left
// pad of 5 does not widen it.
TEST_F(DocumentCommands, ExportAnswersItsReport) {
  const std::string out = (dir / "shot.webp").string();
  const Json report =
      answer("export_flattened", {{"docId", doc_id},
                                  {"annotations", Json::parse("[" + testing::red_box(1, 1, 4, 4) + "]")},
                                  {"outPath", out},
                                  {"crop", {0, 0, 20, 10}},
                                  {"options", {"webp", 80, true, nullptr}},
                                  {"pad", {{"left", 5}, {"top", 0}}}});
  // The expected names are not in alphabetical order, so this also fixes the order in which the
  // reply writes its keys, which Json keeps.
  std::vector<std::string> keys;
  for (const auto& [key, value] : report.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"outPath", "width", "height", "renderMs", "encodeMs", "bytes",
                                            "redactionsVerified", "warnings"}));
  EXPECT_EQ(report["outPath"], out);
  EXPECT_EQ(report["width"], 20);
  EXPECT_EQ(report["height"], 10);
  EXPECT_EQ(report["bytes"], fs::file_size(out));
  EXPECT_EQ(report["redactionsVerified"], true);
  EXPECT_EQ(report["warnings"], Json::array());
}

TEST_F(DocumentCommands, ExportArgumentsAreReadBeforeTheBodyAndItsFailuresAreCommandErrors) {
  // The payloads are put together as text because one of them repeats a key, which a Json object
  // could not hold. This start leaves the object open after the outPath key, so each case adds the
  // path, its own arguments and the closing brace.
  const std::string call_start = R"({"docId":)" + std::to_string(doc_id) + R"(,"annotations":[],"outPath":)";
  const std::string png = Json((dir / "x.png").string()).dump();
  // Arguments of the wrong shape give a refusal that names the argument and the command.
  // Well-formed ones the export cannot carry out give a failure with a code. In the too_large case
  // the pad of 268435456 is added to the picture's width of 40, which makes 268435496x30.
  const struct {
    std::string payload;
    Reply expected;
  } cases[] = {
      {call_start + png + R"(,"pad":[1,2,3,4,5]})",
       refusal(
           "invalid args `pad` for command `export_flattened`: invalid length 5, expected fewer elements in "
           "array")},
      // The whole body is parsed at the first key read, and a repeated key anywhere refuses it.
      {call_start + png + R"(,"pad":{"left":1,"left":2}})",
       refusal("invalid args `docId` for command `export_flattened`: duplicate field `left`")},
      {call_start + png + R"(,"options":{"format":"gif"}})",
       refusal(
           "invalid args `options` for command `export_flattened`: unknown variant `gif`, expected one of "
           "`png`, `jpeg`, `webp`, `tiff`, `bmp`, `ora`")},
      {call_start + png + R"(,"options":["png"]})",
       refusal("invalid args `options` for command `export_flattened`: invalid length 1, expected struct "
               "ExportOptions with 4 elements")},
      {call_start + png + R"(,"options":{"format":"jpeg"}})",
       failure("invalid", "the file extension \".png\" does not match the Jpeg format")},
      {call_start + Json((dir / "no" / "x.png").string()).dump() + "}",
       failure("not_found", "No such file or directory")},
      {call_start + png + R"(,"pad":[0,0,268435456,0]})",
       failure("too_large", "the grown canvas of 268435496x30 exceeds the limit of 268435456 pixels")},
      {R"({"docId":987654,"annotations":[],"outPath":)" + png + "}",
       failure("not_found", "io error: image is not open")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    EXPECT_EQ(call("export_flattened", c.payload), c.expected);
  }
  // The cases share one folder, so a single file left by any of them, even one that failed inside
  // the export, shows here.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(DocumentCommands, SaveOpenAndForkThroughTheTable) {
  const std::string file = (dir / "doc.lorvane").string();
  const Json marks = Json::parse(R"([{"kind":"rect","id":"r","bounds":[1,1,2,2],"mine":true}])");
  EXPECT_EQ(answer("save_document", {{"docId", doc_id},
                                     {"annotations", marks},
                                     {"outPath", file},
                                     {"crop", {{"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}}}}),
            Json(nullptr));
  const Json opened = answer("open_document", {{"path", file}});
  // Json compares objects with their keys in order, and the opened marks come back in another
  // order than they were sent. Converting both sides to nlohmann::json sorts the keys, so only the
  // contents count.
  EXPECT_EQ(nlohmann::json(opened["annotations"]), nlohmann::json(marks));  // stored with sorted keys
  EXPECT_EQ(opened["crop"], Json::parse(R"({"height":10.0,"width":10.0,"x":0.0,"y":0.0})"));
  ASSERT_TRUE(opened["sourcePath"].is_string());
  // The copy is written to a folder outside dir, so the test has to remove it. The assertion
  // before this keeps remove_all from working on a path that was not returned.
  fs::remove_all(fs::path(opened["sourcePath"].get<std::string>()).parent_path());

  const Json forked =
      answer("fork_document", {{"docId", doc_id}, {"annotations", marks}, {"name", "a: b.png"}});
  ASSERT_TRUE(forked.is_string());
  // The colon is dropped and the picture's extension gives way to the document's, so "a: b.png"
  // becomes "a b.lorvane".
  EXPECT_EQ(fs::path(forked.get<std::string>()).filename(), "a b.lorvane");
  fs::remove_all(fs::path(forked.get<std::string>()).parent_path());

  // The inner braces hold one key and its value, so Json builds an object here and not a list. The
  // error comes back as a failure from the command, not as a refusal of its arguments.
  EXPECT_EQ(call("save_document",
                 Json{{"docId", doc_id}, {"annotations", {{"kind", "rect"}}}, {"outPath", file}}.dump()),
            failure("invalid", "invalid type: map, expected a sequence"));
  EXPECT_EQ(call("open_document", Json{{"path", (dir / "missing.lorvane").string()}}.dump()),
            failure("not_found", "No such file or directory"));
}

TEST_F(DocumentCommands, ABlankDocumentOpensInTheStore) {
  const Json summary = answer("new_blank_document", {{"width", 30}, {"height", 20}, {"background", "white"}});
  EXPECT_EQ(summary["width"], 30);
  EXPECT_EQ(summary["height"], 20);
  EXPECT_EQ(summary["derived"], true);
  // Any string can be read as the background argument, so an unknown one is a failure of the
  // command and not a refusal.
  EXPECT_EQ(call("new_blank_document", R"({"width":30,"height":20,"background":"grey"})"),
            failure("invalid", R"(unknown background "grey" (use "white" or "transparent"))"));
}

}  // namespace
}  // namespace lv_app_lib
