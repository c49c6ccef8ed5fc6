// The table of the front end's commands: its names, the argument reading of each command, the bodies
// that belong to the dispatcher, and which commands still wait for their subsystem.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "commands/table.hpp"
#include "fake_menu_host.hpp"
#include "front_end_calls.hpp"
#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/dispatcher.hpp"
#include "lv_app_lib/session.hpp"
#include "menu/menus.hpp"
#include "test_files.hpp"

namespace lv_app_lib {
namespace {

using commands::Shape;
using testing::Answers;
using testing::FakeUi;
using testing::FrontEndCalls;

TEST(CommandTable, HasTheCommandsOfTheFrontEndInTheirShapes) {
  const auto& table = commands::command_table();
  // The shape counts below add up to this total: 45 + 4 + 6 + 53 + 4 + 1 + 2 + 1 = 116. Adding a
  // command changes the total and one count; moving a command to another shape changes two counts.
  ASSERT_EQ(table.commands().size(), 116u);
  std::map<Shape, int> shapes;
  for (const auto& command : table.commands()) {
    ++shapes[command.shape];
    // These bounds apply to each name, so a new command with a shorter or longer one fails here
    // until they are changed.
    EXPECT_GE(command.name.size(), 8u) << command.name;
    EXPECT_LE(command.name.size(), 26u) << command.name;
    // Compares addresses, not names: if two entries shared a name, the lookup could return only
    // one of them and the other would fail.
    EXPECT_EQ(table.find(command.name), &command);
  }
  EXPECT_EQ(shapes[Shape::sync], 45);
  EXPECT_EQ(shapes[Shape::inline_body], 4);
  EXPECT_EQ(shapes[Shape::task], 6);
  EXPECT_EQ(shapes[Shape::job], 53);  // the two raw-bytes commands included
  EXPECT_EQ(shapes[Shape::jobs], 4);  // the update check and install wait on the network as jobs
  EXPECT_EQ(shapes[Shape::detached], 1);
  EXPECT_EQ(shapes[Shape::hop], 2);
  EXPECT_EQ(shapes[Shape::hop_in_job], 1);
  // Waits for the desktop portal, maybe behind a dialog: not on a task worker.
  EXPECT_EQ(table.find("set_desktop_picture")->shape, Shape::job);
}

TEST(CommandTable, MatchesNamesExactly) {
  const auto& table = commands::command_table();
  EXPECT_NE(table.find("open_image"), nullptr);
  EXPECT_NE(table.find("request_capture_permission"), nullptr);  // the longest, 26 bytes
  // Near misses of real names: other case, spaces at either end, a bare prefix, one byte too few
  // or too many, and a trailing line break.
  for (const char* name : {"OPEN_IMAGE", "Open_image", "open_image ", " open_image", "open", "", "log_pat",
                           "open_imagex", "request_capture_permissionx", "log_path\n"}) {
    EXPECT_EQ(table.find(name), nullptr) << '"' << name << '"';
  }
  // The length of 11 is given explicitly so that the NUL is part of the name. A comparison that
  // stopped at the NUL would see `open_image` and wrongly find it.
  EXPECT_EQ(table.find(std::string_view("open_image\0", 11)), nullptr);
}

// Builds the reply for a call turned away before its command ran. Its body is plain text, whereas
// the command errors in these tests have JSON bodies.
Reply refusal(std::string text) { return {Reply::Kind::refusal, std::move(text)}; }
// A JSON body carries no headers: the PDF's path is the first thing found missing.
const Reply missing_x_pdf{Reply::Kind::command_error, R"({"code":"invalid","message":"missing x-pdf"})"};

// Sends payloads that differ in one detail and compares whole replies. A refusal shows that
// reading the arguments stopped the call; a command error or a JSON answer shows that the
// arguments were accepted and the body ran.
TEST_F(FrontEndCalls, ArgumentsAreReadBeforeAnyBody) {
  // Session storage that could not be opened: the recent-file bodies answer without touching a file.
  states.manage(std::make_shared<session::SessionState>());
  const Reply no_storage{Reply::Kind::command_error,
                         R"({"code":"unavailable","message":"session storage is unavailable"})"};
  // No image is opened in this test, so a well-formed call with `docId` 1 ends here. Getting this
  // answer therefore proves that all of the call's arguments were read successfully.
  const Reply not_open{Reply::Kind::command_error,
                       R"({"code":"not_found","message":"io error: image is not open"})"};
  struct Case {
    const char* command;
    const char* payload;
    Reply expected;
  };
  // Numbers are refused just outside their type: 4294967296 is one more than a u32 can hold. For
  // optional keys such as `width` and `crop`, null means the same as leaving the key out. A body
  // that is an array has no keys, so `[1]` is reported like `{}`. In the first `estimate_export`
  // row other required keys are absent too, but `docId` is read first and is the one named. A crop
  // needs exactly four numbers; three and five fail with different words.
  const Case cases[] = {
      {"close_image", R"({"docId":1})", {Reply::Kind::json, "null"}},
      {"close_image", R"({"docId":1.5})",
       refusal("invalid args `docId` for command `close_image`: invalid type: floating point `1.5`, expected "
               "u64")},
      {"close_image", R"({"docId":-1})",
       refusal("invalid args `docId` for command `close_image`: invalid value: integer `-1`, expected u64")},
      {"close_image", R"({"docId":"1"})",
       refusal("invalid args `docId` for command `close_image`: invalid type: string \"1\", expected u64")},
      {"close_image", R"({"docId":null})",
       refusal("invalid args `docId` for command `close_image`: invalid type: null, expected u64")},
      {"close_image", R"({})",
       refusal(
           "invalid args `docId` for command `close_image`: command close_image missing required key docId")},
      {"close_image", R"([1])",
       refusal(
           "invalid args `docId` for command `close_image`: command close_image missing required key docId")},
      {"set_window_dirty", R"({"count":4294967296})",
       refusal("invalid args `count` for command `set_window_dirty`: invalid value: integer `4294967296`, "
               "expected u32")},
      {"open_image",
       R"({"path":"/nonexistent/a.png","extra":[1,2]})",
       {Reply::Kind::command_error,
        R"({"code":"not_found","message":"io error: No such file or directory"})"}},
      {"open_image", R"({"path":"/a.png","path":"/b.png"})",
       refusal("invalid args `path` for command `open_image`: duplicate field `path`")},
      {"recent_add", R"({"path":"/a.png"})", no_storage},
      {"recent_add", R"({"path":"/a.png","width":null,"fileType":null})", no_storage},
      {"recent_add", R"({"path":"/a.png","width":-1})",
       refusal("invalid args `width` for command `recent_add`: invalid value: integer `-1`, expected u32")},
      {"preload_images", R"({"paths":["/a.png",7]})",
       refusal("invalid args `paths` for command `preload_images`: invalid type: integer `7`, expected a "
               "string")},
      // The first parameter in reading order that fails is the one reported.
      {"estimate_export", R"({"docId":"x"})",
       refusal(
           "invalid args `docId` for command `estimate_export`: invalid type: string \"x\", expected u64")},
      {"estimate_export", R"({"docId":1,"annotations":[]})",
       refusal(
           "invalid args `options` for command `estimate_export`: command estimate_export missing required "
           "key options")},
      {"export_flattened", R"({"docId":1,"annotations":[],"outPath":"/o.png"})", not_open},
      {"export_flattened", R"({"docId":1,"annotations":[],"outPath":"/o.png","crop":[0,0,10]})",
       refusal("invalid args `crop` for command `export_flattened`: invalid length 3, expected struct Rect "
               "with 4 elements")},
      {"export_flattened", R"({"docId":1,"annotations":[],"outPath":"/o.png","crop":[0,0,10,10,1]})",
       refusal(
           "invalid args `crop` for command `export_flattened`: invalid length 5, expected fewer elements "
           "in array")},
      {"export_flattened", R"({"docId":1,"annotations":[],"outPath":"/o.png","crop":null})", not_open},
      {"copy_flattened",
       R"({"docId":1,"annotations":[{"kind":"rect","id":"r","bounds":[0,0,1,1]},{"id":"x"}]})",
       refusal("invalid args `annotations` for command `copy_flattened`: missing field `kind`")},
      {"copy_flattened", R"({"docId":1,"annotations":[{"kind":"Rect","id":"r"}]})",
       refusal(
           "invalid args `annotations` for command `copy_flattened`: unknown variant `Rect`, expected one "
           "of `arrow`, `rect`, `ellipse`, `text`, `marker`, `stamp`, `emoji`, `highlight`, `redaction`, "
           "`image`, `pen`")},
      {"region_image", R"({"docId":1,"rect":{"x":0,"y":0,"width":5}})",
       refusal("invalid args `rect` for command `region_image`: missing field `height`")},
      // The document saver keeps the annotations as the front end sent them: read by its body.
      {"save_document",
       R"({"docId":1,"annotations":{"anything":true},"outPath":"/d.lorvane"})",
       {Reply::Kind::command_error,
        R"({"code":"invalid","message":"invalid type: map, expected a sequence"})"}},
      {"register_native_emoji", R"({"items":[{"glyph":"😀","png":[256]}]})",
       refusal("invalid args `items` for command `register_native_emoji`: invalid value: integer `256`, "
               "expected u8")},
      {"register_native_emoji", R"({"items":[{"png":[1]}]})",
       refusal("invalid args `items` for command `register_native_emoji`: missing field `glyph`")},
      {"write_pdf_page", "{}", missing_x_pdf},
  };
  // The trace names the command and payload, since a mismatch would otherwise only point at the
  // shared line in the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.payload);
    EXPECT_EQ(call(c.command, c.payload), c.expected);
  }
}

TEST_F(FrontEndCalls, APathHoldingANulByteIsRefusedBeforeAnyFileIsTouched) {
  // The name up to the NUL is a real picture: cut short there, the call would open it.
  testing::ScratchDir dir;
  // The file really exists and decodes, so a path cut at the NUL would lead to a successful open
  // and not to a harmless "not found".
  const std::string picture = (dir / "p.png").string();
  std::ofstream(picture, std::ios::binary) << testing::png_bytes(2, 2, testing::gradient_rgba(2, 2));
  // The doubled backslash leaves the six characters of a JSON escape in the payload; the NUL only
  // appears once the JSON is parsed. The picture's own name comes before it, and a
  // harmless-looking extension after it.
  const std::string cut = picture + "\\u0000.jpg";
  // In the refusal the NUL is written as a backslash and a zero, so the message itself holds no
  // NUL byte.
  const std::string shown = picture + "\\0.jpg";
  struct Case {
    std::string command;
    std::string payload;
    std::string key;
  };
  // The path arrives in different ways: as a lone key, as the second entry of a list, as the
  // source or target of a save, and as a file name for a drag. For the list, the complaint names
  // the key `paths` and not the position of the entry.
  const Case cases[] = {
      {"open_image", R"({"path":")" + cut + R"("})", "path"},
      {"preload_images", R"({"paths":["/a.png",")" + cut + R"("]})", "paths"},
      {"save_document", R"({"docId":1,"sourcePath":")" + cut + R"(","annotations":[],"outPath":"/o"})",
       "sourcePath"},
      {"export_flattened", R"({"docId":1,"annotations":[],"outPath":")" + cut + R"("})", "outPath"},
      {"prepare_drag", R"({"docId":1,"annotations":[],"fileName":")" + cut + R"("})", "fileName"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(call(c.command, c.payload),
              refusal("invalid args `" + c.key + "` for command `" + c.command +
                      "`: invalid value: string \"" + shown + "\", expected a path without NUL bytes"));
  }
  // Other control characters are part of a name like any other byte.
  EXPECT_EQ(call("open_image", R"({"path":")" + picture + R"(\u0001"})"),
            (Reply{Reply::Kind::command_error,
                   R"({"code":"not_found","message":"io error: No such file or directory"})"}));
  // Checks the effect as well as the replies: after all these calls the engine must have no image
  // open, which would not hold if one of them had opened the real picture.
  const Reply stats = call("engine_stats", "{}");
  EXPECT_NE(stats.body.find(R"("openImages":0,)"), std::string::npos) << stats.body;
}

TEST_F(FrontEndCalls, EveryJsonBodyIsReadEvenWhenTheCommandTakesNoKey) {
  struct Case {
    const char* command;
    const char* payload;
    Reply expected;
  };
  // Refusals in this table name the command but no argument, because the body fails as a whole
  // before a key is looked up. In the first row the parser stops at column 2, where the second
  // brace stands in place of a key; the empty body already fails at column 1. The duplicate `a` is
  // refused although the command does not use that key.
  const Case cases[] = {
      {"engine_stats", "{{{not json",
       refusal("invalid args for command `engine_stats`: parse error at line 1, column 2: syntax error while "
               "parsing object key - unexpected '{'; expected string literal")},
      {"request_resize_access", R"({"a":1,"a":2})",
       refusal("invalid args for command `request_resize_access`: duplicate field `a`")},
      {"read_clipboard_text", "",
       refusal(
           "invalid args for command `read_clipboard_text`: parse error at line 1, column 1: syntax error "
           "while parsing value - unexpected end of input; expected '[', '{', or a literal")},
      // Keys a command does not declare, and a body that is not an object, are ignored.
      {"request_resize_access", R"({"anything":[1,{"b":null}]})", Reply{Reply::Kind::json, "null"}},
      {"request_resize_access", "[1]", Reply{Reply::Kind::json, "null"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.payload);
    EXPECT_EQ(call(c.command, c.payload), c.expected);
  }
  // A body the command takes whole is its own to judge.
  EXPECT_EQ(call("write_pdf_page", "{{{not json"), missing_x_pdf);
}

// Goes through the forms that records, lists of records, variants and maps may take. Each form is
// tried both with a value that gets through to the command's body and with values that are
// refused.
TEST_F(FrontEndCalls, RequiredKeysRefuseNullAndRecordsTakeOnlyTheirForms) {
  // Both states are registered because a command whose state is not managed is refused for that
  // reason, which could hide the answers expected below.
  states.manage(std::make_shared<session::SessionState>());
  states.manage(std::make_shared<menu::Menus>(std::make_shared<testing::FakeMenuHost>()));
  // A row fills in one of the last three fields, and the loop tests them in the order `refused`,
  // `answer`, `failure`. A row that leaves all of them empty would expect a command error with an
  // empty body.
  struct Case {
    const char* command;
    std::string payload;
    std::string refused;  // the complaint; empty when the call reaches its body
    std::string failure = {};  // what the body answers when it fails
    std::string answer = {};   // what the body answers when it succeeds
  };
  const std::string not_open = R"({"code":"not_found","message":"io error: image is not open"})";
  // This prefix and the next stop just before a value; each row adds the value and the closing
  // brace. For example, adding `null}` gives a complete call whose `options` is null.
  const std::string export_call = R"({"docId":1,"annotations":[],"options":)";
  const std::string capture_call = R"({"hideWindow":false,"mode":)";
  // This comes from the body of `capture_screen`, so a row expecting it shows that its `mode` was
  // accepted.
  const std::string no_helper = R"({"code":"unavailable","message":"capture unavailable: screencapture is missing"})";
  // An array stands for a record only at full length: `["png",null,null,null]` is read as four
  // fields, while `["png"]` fails with length 1. An object instead names the field it lacks. The
  // first `studio_blur` row mixes both forms in one list, which is allowed. When one element is
  // wrong, the whole argument is refused under its key, with no index. Variant names are matched
  // with their case, so `Screen` is unknown.
  const Case cases[] = {
      // Any JSON value, but not null.
      {"selftest_report", R"({"report":null})",
       "`report` for command `selftest_report`: invalid type: null, expected any JSON value"},
      {"save_document", R"({"docId":1,"annotations":null,"outPath":"/o"})",
       "`annotations` for command `save_document`: invalid type: null, expected any JSON value"},
      // A record of fields: an object or an array.
      {"estimate_export", export_call + "{\"format\":\"png\"}}", "", not_open},
      {"estimate_export", export_call + "[\"png\",null,null,null]}", "", not_open},
      {"estimate_export", export_call + "{}}",
       "`options` for command `estimate_export`: missing field `format`"},
      {"estimate_export", export_call + "[\"png\"]}",
       "`options` for command `estimate_export`: invalid length 1, expected struct ExportOptions with 4 "
       "elements"},
      {"estimate_export", export_call + "null}",
       "`options` for command `estimate_export`: invalid type: null, expected struct ExportOptions"},
      {"estimate_export", export_call + "5}",
       "`options` for command `estimate_export`: invalid type: integer `5`, expected struct ExportOptions"},
      {"estimate_export", export_call + "\"png\"}",
       "`options` for command `estimate_export`: invalid type: string \"png\", expected struct "
       "ExportOptions"},
      {"edit_image", R"({"docId":1,"op":true})",
       "`op` for command `edit_image`: invalid type: boolean `true`, expected internally tagged enum EditOp"},
      // Unit variants: the name as a string, or a map of that one name.
      {"capture_screen", capture_call + "\"region\"}", "", no_helper},
      {"capture_screen", capture_call + "{\"window\":null}}", "", no_helper},
      {"capture_screen", capture_call + "1}",
       "`mode` for command `capture_screen`: invalid type: integer `1`, expected string or map"},
      {"capture_screen", capture_call + "null}",
       "`mode` for command `capture_screen`: invalid type: null, expected string or map"},
      {"capture_screen", capture_call + "\"Screen\"}",
       "`mode` for command `capture_screen`: unknown variant `Screen`, expected one of `screen`, `window`, "
       "`region`"},
      {"studio_pointer", R"({"pointer":"big"})", "", "", "null"},
      {"studio_pointer", R"({"pointer":2.5})",
       "`pointer` for command `studio_pointer`: invalid type: floating point `2.5`, expected string or map"},
      {"list_folder", R"({"path":"/p","sort":3})",
       "`sort` for command `list_folder`: invalid type: integer `3`, expected string or map"},
      // Lists of records: arrays whose elements are objects or arrays.
      {"studio_blur", R"({"boxes":[{"x":1,"y":2,"w":3,"h":4},[0,0,1,1]]})", "", "", "false"},
      {"studio_blur", R"({"boxes":[{"x":1,"y":2,"w":3,"h":4},7]})",
       "`boxes` for command `studio_blur`: invalid type: integer `7`, expected struct BlurBox"},
      {"studio_blur", R"({"boxes":[{"x":1,"y":2,"w":3}]})", "`boxes` for command `studio_blur`: missing field `h`"},
      {"recovery_save", R"({"sessionId":"s","items":[7]})",
       "`items` for command `recovery_save`: invalid type: integer `7`, expected struct RecoveryItem"},
      {"studio_blur", R"({"boxes":{"x":1}})",
       "`boxes` for command `studio_blur`: invalid type: map, expected a sequence"},
      // A map of texts.
      {"set_menu_labels", R"({"labels":{"open":"Open…"}})", "", "", "null"},
      {"set_menu_labels", R"({"labels":{"open":1}})",
       "`labels` for command `set_menu_labels`: invalid type: integer `1`, expected a string"},
      {"set_menu_labels", R"({"labels":"Open"})",
       "`labels` for command `set_menu_labels`: invalid type: string \"Open\", expected a map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.payload);
    // For instance, the row with the pointer "big" has no `refused` text but an `answer`, so it
    // expects the JSON body `null`. The `refused` texts leave out their common start, which is
    // added here.
    const Reply expected = !c.refused.empty()   ? refusal("invalid args " + c.refused)
                           : !c.answer.empty() ? Reply{Reply::Kind::json, c.answer}
                                               : Reply{Reply::Kind::command_error, c.failure};
    EXPECT_EQ(call(c.command, c.payload), expected);
  }
  // Any other value reaches the body, which refuses outside a self-test in its own bare words.
  ::unsetenv("LV_SELFTEST");
  // Zero is a value like any other and passes the null check. The error body is a bare JSON
  // string, quotes included, not the usual object with code and message. The variable is removed
  // first because one inherited from the environment could change the answer.
  EXPECT_EQ(call("selftest_report", R"({"report":0})"),
            (Reply{Reply::Kind::command_error, "\"self-test is not enabled\""}));
}

TEST_F(FrontEndCalls, RawBytesReachOnlyTheCommandThatTakesThem) {
  // Not a PNG: the body is judged, and nothing is stored.
  auto raw = [] { return Payload::raw("GIF89a", {{"x-pdf", "%2Fa.pdf"}, {"x-index", "0"}}); };
  // A command that reads JSON keys cannot find any in raw bytes, so it is refused at its first
  // key, before its body runs.
  EXPECT_EQ(
      call("open_image", raw()),
      refusal(
          "invalid args `path` for command `open_image`: command open_image expected a value for key path "
          "but the IPC call used a bytes payload"));
  // The same payload gets further here: the headers are present, so the complaint about `x-pdf`
  // does not arise and the command goes on to look at the bytes.
  EXPECT_EQ(call("write_pdf_page", raw()),
            (Reply{Reply::Kind::command_error, R"({"code":"invalid","message":"a page picture must be a PNG"})"}));
  // A command without JSON keys does not look at its payload.
  EXPECT_EQ(call("request_resize_access", raw()), (Reply{Reply::Kind::json, "null"}));
}

TEST_F(FrontEndCalls, TheDispatchersOwnBodiesAnswerForThisSystem) {
  // Compared as text, so key order and spacing count too. The pixel limit equals 16384 x 16384.
  EXPECT_EQ(call("edit_capabilities", "{}"),
            (Reply{Reply::Kind::json, R"({"removeBackground":["flat"],"maxPixels":268435456})"}));
  // The answer is a JSON string, so its quotes are part of the body.
  EXPECT_EQ(call("request_capture_permission", "{}"), (Reply{Reply::Kind::json, R"("notNeeded")"}));
  // The adjacent literals join into a single body without line breaks; a piece that ends in a
  // comma continues in the next. The answer is the one for Linux and holds only when the tests run
  // there.
  EXPECT_EQ(
      call("capture_capabilities", "{}"),
      (Reply{
          Reply::Kind::json,
          R"({"platform":"linux","modes":["screen","window","region"],"systemPicker":true,)"
          R"("notes":["Window and region capture use an on-screen picker: click a window or drag a rectangle.",)"
          R"("No screen-recording permission is needed on X11; other apps' windows are always visible."],)"
          R"("videoModes":["screen","region","window"],"videoSystemPicker":false,"videoAudio":true,)"
          R"("videoSystemAudio":true,"videoHidePointer":true,"sizedWindow":true})"}));
}

// Writes bytes as a JSON array of numbers: the bytes 1 and 2 give `[1,2]`, and no bytes give `[]`.
// The loop variable must be unsigned, because the first byte of a PNG, 0x89, could otherwise come
// out as -119 and be refused as a u8. The size test keeps a comma from following the opening
// bracket.
std::string json_byte_array(const std::string& bytes) {
  std::string out = "[";
  for (unsigned char c : bytes) out += (out.size() > 1 ? "," : "") + std::to_string(c);
  return out + "]";
}

TEST_F(FrontEndCalls, NativeEmojiRegisterInOrderUntilTheFirstRefusal) {
  EXPECT_EQ(call("register_native_emoji", R"({"items":[]})"), (Reply{Reply::Kind::json, "null"}));

  // Two valid pictures that differ only in shape: 2 by 2 is square and 3 by 2 is not, so a refusal
  // of the second is about its proportions and not its decoding.
  const std::string square = json_byte_array(testing::png_bytes(2, 2, testing::gradient_rgba(2, 2)));
  const std::string wide = json_byte_array(testing::png_bytes(3, 2, testing::gradient_rgba(3, 2)));
  // The wide picture sits between two good ones, and the whole call answers with its error; one
  // bad item is enough to fail the batch.
  EXPECT_EQ(call("register_native_emoji", R"({"items":[{"glyph":"1f600","png":)" + square +
                                              R"(},{"glyph":"1f601","png":)" + wide +
                                              R"(},{"glyph":"1f602","png":)" + square + "}]}"),
            (Reply{Reply::Kind::command_error,
                   R"({"code":"invalid","message":"emoji bitmap must be square, at most 1024 px"})"}));

  Reply not_png = call("register_native_emoji", R"({"items":[{"glyph":"x","png":[1,2,3]}]})");
  EXPECT_EQ(not_png.kind, Reply::Kind::command_error);
  // Only the start is compared, since the rest of the message is the detail of why decoding
  // failed.
  EXPECT_TRUE(not_png.body.starts_with(R"({"code":"invalid","message":"emoji bitmap: )")) << not_png.body;
  // An empty glyph is still a string, so the argument reader lets it through and the body refuses
  // it. The picture is a good one, which leaves the id as the only thing wrong.
  EXPECT_EQ(call("register_native_emoji", R"({"items":[{"glyph":"","png":)" + square + "}]}"),
            (Reply{Reply::Kind::command_error, R"({"code":"invalid","message":"invalid emoji id"})"}));
}

TEST_F(FrontEndCalls, CancelEditReachesTheRunningEdit) {
  EXPECT_EQ(call("cancel_edit", "{}"), (Reply{Reply::Kind::json, "null"}));  // nothing runs: no effect
  // Takes the edit slot as a running edit would and keeps the flag that belongs to it.
  auto flag = state->edit_slot.try_begin();
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(call("cancel_edit", "{}"), (Reply{Reply::Kind::json, "null"}));
  // `cancel_edit` answers null whether or not an edit runs, so the flag is what shows that the
  // cancel arrived.
  EXPECT_TRUE(flag->load());
}

// Does without the fixture, which manages states for its tests, and builds a dispatcher over an
// empty set. Locals are destroyed in reverse order, so the dispatcher goes before the runtime,
// states and UI it was given.
TEST(FrontEndCallsWithoutState, AMissingStateRefusesTheCall) {
  FakeUi ui;
  Answers answers(&ui);
  ManagedStates none;
  Runtime runtime;
  Dispatcher dispatcher(ui, none, runtime);
  // The command's name is known, so the call counts as handled even though its answer is a
  // refusal.
  ASSERT_TRUE(
      dispatcher.handle(Call{"edit_capabilities", Payload::json("{}"), "main", answers.responder(0)}));
  // Comparing the whole list also checks that the call was answered exactly once.
  EXPECT_EQ(answers.of(0), std::vector<Reply>{refusal("state not managed for field `state` on command "
                                                      "`edit_capabilities`")});
}

TEST_F(FrontEndCalls, NamesThatAreNotCommandsAreNotHandled) {
  for (const char* name : {"OPEN_IMAGE", "open_image ", "open", "log_pat", "request_capture_permissions"}) {
    SCOPED_TRACE(name);
    // False means the dispatcher did not take the call, so it must not use the responder either.
    EXPECT_FALSE(dispatcher->handle(Call{name, Payload::json("{}"), "main", answers.responder(100)}));
  }
  // The dispatcher goes first because it was built on the runtime. The answers are counted only
  // after both are gone, so that neither is left to send a late reply.
  dispatcher.reset();
  runtime.reset();
  EXPECT_EQ(answers.total(), 0u);
}

}  // namespace
}  // namespace lv_app_lib
