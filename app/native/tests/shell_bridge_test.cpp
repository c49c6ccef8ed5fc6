// The bridge between the shell's calls and the dispatcher: how each kind of reply reaches the page.

#include "lv_app_lib/shell_bridge.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/table.hpp"
#include "fake_shell.hpp"

namespace lv_app_lib {
namespace {

using commands::Context;
using commands::Json;
using commands::Outcome;
using commands::Shape;

// What the page would see: the kind of answer, its status and its text.
struct PageAnswer {
  std::string kind;
  int status = 200;
  std::string body;
  friend bool operator==(const PageAnswer&, const PageAnswer&) = default;
};

// What the page got; each test call is the only one its box sees, so its answers are at index 0.
using PageAnswers = testing::AnswersOf<PageAnswer>;

// Turns whichever reply the sink gives into one recorded answer. The json and bytes replies carry
// no status, so they are noted as 200, while error and refuse keep the status passed in. The kind
// is what tells them apart when both say 400.
class RecordingResponder final : public lv_shell::Responder {
 public:
  explicit RecordingResponder(std::shared_ptr<PageAnswers> seen) : seen_(std::move(seen)) {}
  void json(std::string text) override { seen_->add(0, {"json", 200, std::move(text)}); }
  void bytes(lv_shell::Bytes data) override { seen_->add(0, {"bytes", 200, {data.begin(), data.end()}}); }
  void error(std::string json_text, int status) override { seen_->add(0, {"error", status, json_text}); }
  void refuse(std::string text, int status) override { seen_->add(0, {"refusal", status, text}); }

 private:
  // Shared with the test, because the responder itself is handed over to the call and the answers
  // are read afterwards.
  std::shared_ptr<PageAnswers> seen_;
};

Outcome echo_args(Context&, commands::AnyJson args) { return args.value; }
// Puts the body's length and the first header's value in one text, so a single comparison shows
// that both got through. at(0) throws when there are no headers, so a call to it must send one.
Outcome raw_length(Context&, Payload payload) {
  return commands::RawBytes{std::to_string(payload.body.size()) + " " + payload.headers.at(0).second};
}
Outcome fails(Context&) { return std::unexpected(CmdError{ErrorCode::busy, "another edit is running"}); }
Outcome window_label(Context&, std::string label) { return Json(label); }

const commands::CommandTable& bridge_table() {
  using commands::command;
  // Built on first use and kept for the whole run, so the returned reference stays valid for each
  // fixture. make has to succeed, since its result is dereferenced unchecked.
  static const commands::CommandTable table = *commands::CommandTable::make({
      command("echo_args", Shape::sync, echo_args, commands::key<commands::AnyJson>("args")),
      command("raw_length", Shape::job, raw_length, commands::payload()),
      command("fails_busy", Shape::task, fails),
      command("window_label", Shape::sync, window_label, commands::window()),
  });
  return table;
}

class ShellBridge : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, not the order written here: ui, states and
  // runtime must stay above dispatcher, and dispatcher above sink.
  ShellBridge() : dispatcher(bridge_table(), ui, states, runtime), sink(dispatcher) {}

  // Hands the call to the sink and returns what the page got.
  std::vector<PageAnswer> send(std::string command, lv_shell::Payload payload,
                               lv_shell::Headers headers = {}) {
    auto seen = std::make_shared<PageAnswers>(&ui);
    lv_shell::Call call(std::move(command), std::move(payload), std::move(headers), "w2",
                        std::make_unique<RecordingResponder>(seen));
    EXPECT_TRUE(sink.handle(call));
    // A true result from handle only says that the command was taken. The reply may come later, so
    // wait for one before reading.
    seen->wait_for(1);
    return seen->of(0);
  }

  testing::FakeUi ui;
  ManagedStates states;
  Runtime runtime;
  Dispatcher dispatcher;
  DispatcherSink sink;
};

TEST_F(ShellBridge, EachKindOfReplyReachesThePageAsItsKindSays) {
  using V = std::vector<PageAnswer>;
  // The keys come back with b before a, so the order the page sent has to survive the round trip.
  EXPECT_EQ(send("echo_args", lv_shell::JsonText{R"({"args":{"b":1,"a":[true]}})"}),
            (V{{"json", 200, R"({"b":1,"a":[true]})"}}));
  EXPECT_EQ(send("raw_length", lv_shell::RawBytes{"\x01\x02\x03"}, {{"x-index", "4"}}),
            (V{{"bytes", 200, "3 4"}}));
  EXPECT_EQ(send("fails_busy", lv_shell::JsonText{"{}"}),
            (V{{"error", 400, R"({"code":"busy","message":"another edit is running"})"}}));
  // Without its argument the command is refused with plain text, not with the JSON object an error
  // carries.
  EXPECT_EQ(
      send("echo_args", lv_shell::JsonText{"{}"}),
      (V{{"refusal", 400,
          "invalid args `args` for command `echo_args`: command echo_args missing required key args"}}));
  // The JSON is empty here; the label comes from the call itself, where send always puts w2.
  EXPECT_EQ(send("window_label", lv_shell::JsonText{"{}"}), (V{{"json", 200, R"("w2")"}}));
}

TEST_F(ShellBridge, ANameThatIsNoCommandIsLeftToTheShell) {
  auto seen = std::make_shared<PageAnswers>(&ui);
  lv_shell::Call call("no_such_command", lv_shell::JsonText{"{}"}, {}, "main",
                      std::make_unique<RecordingResponder>(seen));
  // On false the call must be left whole, with its responder, name and label still in place, so
  // that the shell can go on to answer it.
  EXPECT_FALSE(sink.handle(call));
  ASSERT_NE(call.responder(), nullptr);
  EXPECT_EQ(call.command(), "no_such_command");
  EXPECT_EQ(call.window_label(), "main");
  EXPECT_EQ(seen->total(), 0u);
}

}  // namespace
}  // namespace lv_app_lib
