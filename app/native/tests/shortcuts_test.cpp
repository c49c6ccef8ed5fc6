// The global capture shortcuts without a display: the stored record, registering, and what a press
// does.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "front_end_calls.hpp"
#include "lv_base/json_read.hpp"
#include "lv_base/json_write.hpp"
#include "shortcuts/shortcuts.hpp"

namespace lv_app_lib::testing {
namespace {

using lv_shell::KeyState;
using lv_shell::Shortcut;
using shortcuts::CaptureShortcuts;
using shortcuts::ShortcutKey;

// Holds shortcuts as a set of ids; a second registration of one fails, as the real one does.
class FakeRegistry final : public lv_shell::ShortcutRegistry {
 public:
  // The second part of insert's result is false when the id was already held.
  std::expected<void, std::string> register_shortcut(const Shortcut& shortcut) override {
    if (!held.insert(shortcut.id()).second) return std::unexpected(std::string("the shortcut is already registered"));
    return {};
  }
  // Erasing an id that is not held removes nothing and still counts as success.
  std::expected<void, std::string> unregister(const Shortcut& shortcut) override {
    held.erase(shortcut.id());
    return {};
  }
  std::expected<void, std::string> unregister_all() override {
    held.clear();
    return {};
  }
  // Ids rather than texts, so what is compared is the parsed key and not its spelling. Tests read
  // this set directly.
  std::set<std::uint64_t> held;
};

// The parse result is dereferenced unchecked, so pass only accelerators that parse.
std::uint64_t id_of(std::string_view accelerator) { return lv_shell::parse_shortcut(accelerator)->id(); }

// Fails in two places, for text that is not JSON and for JSON that is not a valid record, and
// gives both as a plain message. The record is returned only when the whole of it was read, so a
// half-filled one never gets out.
std::expected<CaptureShortcuts, std::string> read(std::string_view text) {
  auto json = lv_base::json::parse_strict(text);
  if (!json) return std::unexpected(json.error().message);
  CaptureShortcuts out;
  if (auto status = shortcuts::read_json(*json, out, {}); !status) return std::unexpected(status.error().message);
  return out;
}

// Comparing the written text also fixes the order of the keys and that an unset one is written as
// null.
std::string text_of(const CaptureShortcuts& shortcuts) { return lv_base::json::to_compact_text(to_json(shortcuts)); }

TEST(CaptureShortcutsRecord, MissingKeysTakeTheirOwnDefaultsAndAWrongValueRefusesTheWhole) {
  // A missing key and a null one differ: in the second case recordRegion is absent and takes its
  // default, while recordScreen is null and stays null. The unknown key other is ignored. An array
  // is read by position, so three elements fill region, window and screen and the rest take their
  // defaults. Spaces, as in " F ", are kept.
  const std::pair<const char*, const char*> accepted[] = {
      {R"({"region":"A","window":null,"screen":"C"})",
       R"({"region":"A","window":null,"screen":"C","recordRegion":"CommandOrControl+Alt+Shift+2","recordWindow":null,"recordScreen":"CommandOrControl+Alt+Shift+1"})"},
      {R"({"screen":"C","recordScreen":null,"other":5})",
       R"({"region":null,"window":null,"screen":"C","recordRegion":"CommandOrControl+Alt+Shift+2","recordWindow":null,"recordScreen":null})"},
      {"{}",
       R"({"region":null,"window":null,"screen":null,"recordRegion":"CommandOrControl+Alt+Shift+2","recordWindow":null,"recordScreen":"CommandOrControl+Alt+Shift+1"})"},
      {R"(["A",null,"C"])",
       R"({"region":"A","window":null,"screen":"C","recordRegion":"CommandOrControl+Alt+Shift+2","recordWindow":null,"recordScreen":"CommandOrControl+Alt+Shift+1"})"},
      {R"(["A","B","C","D","E"," F "])",
       R"({"region":"A","window":"B","screen":"C","recordRegion":"D","recordWindow":"E","recordScreen":" F "})"},
  };
  for (const auto& [stored, expected] : accepted) {
    auto got = read(stored);
    ASSERT_TRUE(got) << stored << ": " << got.error();
    EXPECT_EQ(text_of(*got), expected) << stored;
  }
  // Three elements pass above, but two are too few and seven too many. One wrong value, as in
  // screen, refuses the record even though region was good.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"region":"A","screen":5})", "invalid type: integer `5`, expected a string"},
      {R"({"region":"A","region":"B"})", "duplicate field `region`"},
      {R"(["A","B"])", "invalid length 2, expected struct CaptureShortcuts with 6 elements"},
      {R"(["A","B","C","D","E","F","G"])", "invalid length 7, expected fewer elements in array"},
      {R"("CommandOrControl+Shift+2")", "invalid type: string \"CommandOrControl+Shift+2\", expected struct CaptureShortcuts"},
  };
  for (const auto& [stored, message] : refused) {
    auto got = read(stored);
    ASSERT_FALSE(got) << stored;
    EXPECT_EQ(got.error(), message) << stored;
  }
}

class ShortcutsTest : public FrontEndCalls {
 protected:
  ShortcutsTest() {
    // Gives the commands the same object that press uses, so what a command sets is what the next
    // press acts on.
    states.manage(shortcuts);
    // With main focused it counts as in sight, so a capture key has no reason to bring it forward
    // unless a test changes that.
    fake_windows->windows["main"].focused = true;
  }
  // Goes straight to the handler and not through the registry, so a test can also press a key that
  // nobody registered. The accelerator must parse.
  void press(std::string_view accelerator, KeyState state = KeyState::pressed) {
    handle_shortcut(*shortcuts, *fake_windows, *windows_state, *lv_shell::parse_shortcut(accelerator), state);
  }

  std::shared_ptr<FakeRegistry> registry = std::make_shared<FakeRegistry>();
  // Declared after registry because it is built from it. The member has the namespace's name, but
  // before :: only namespaces and types are looked up, so shortcuts::default_shortcuts() still
  // works in the tests.
  std::shared_ptr<shortcuts::Shortcuts> shortcuts = std::make_shared<shortcuts::Shortcuts>(registry);
};

TEST_F(ShortcutsTest, TheDefaultsRegisterFourKeysAndAnswerTheirTexts) {
  shortcuts->set_state(shortcuts->apply(shortcuts::default_shortcuts()));
  // Six keys exist, but window and recordWindow are null by default and register nothing.
  EXPECT_EQ(registry->held, (std::set<std::uint64_t>{id_of("CommandOrControl+Shift+2"), id_of("CommandOrControl+Shift+1"),
                                                      id_of("CommandOrControl+Alt+Shift+2"),
                                                      id_of("CommandOrControl+Alt+Shift+1")}));
  EXPECT_EQ(call("capture_shortcuts", "{}").body,
            R"({"shortcuts":{"region":"CommandOrControl+Shift+2","window":null,"screen":"CommandOrControl+Shift+1","recordRegion":"CommandOrControl+Alt+Shift+2","recordWindow":null,"recordScreen":"CommandOrControl+Alt+Shift+1"},"errors":[]})");
}

TEST_F(ShortcutsTest, ADuplicateOrUnknownAcceleratorFailsForItsKeyAloneAndSpacesAreTrimmed) {
  // Region is trimmed and registers first, so screen, with the same accelerator, is the one that
  // fails. Banana does not parse. An ideographic space and a plain one trim to nothing, so
  // recordRegion counts as unset and gives no error.
  const Reply reply = call("set_capture_shortcuts",
                           R"({"shortcuts":{"region":" Ctrl+Shift+7 ","window":"Ctrl+Banana","screen":"Ctrl+Shift+7",)"
                           R"("recordRegion":"\u3000 ","recordWindow":"Alt+W","recordScreen":null}})");
  ASSERT_EQ(reply.kind, Reply::Kind::json) << reply.body;
  // The texts come back as they were given, outer spaces included; trimming only affects what is
  // registered.
  EXPECT_EQ(reply.body,
            R"({"shortcuts":{"region":" Ctrl+Shift+7 ","window":"Ctrl+Banana","screen":"Ctrl+Shift+7","recordRegion":"　 ","recordWindow":"Alt+W","recordScreen":null},)"
            R"("errors":[{"key":"window","accelerator":"Ctrl+Banana","message":"unknown key \"Banana\" in \"Ctrl+Banana\""},)"
            R"({"key":"screen","accelerator":"Ctrl+Shift+7","message":"the shortcut is already registered"}]})");
  EXPECT_EQ(registry->held, (std::set<std::uint64_t>{id_of("Ctrl+Shift+7"), id_of("Alt+W")}));
  // The errors are kept with the shortcuts, so asking later gives the same answer as setting them
  // did.
  EXPECT_EQ(call("capture_shortcuts", "{}").body, reply.body);

  // The key that holds the accelerator answers for it; the one that failed never does.
  press("Ctrl+Shift+7");
  EXPECT_EQ(fake_windows->emitted(), (std::vector<Emitted>{{"main", "capture-shortcut", R"({"mode":"region"})"}}));
}

TEST_F(ShortcutsTest, ACaptureKeyBringsAHiddenWindowForwardARecordKeyDoesNot) {
  shortcuts->set_state(shortcuts->apply(shortcuts::default_shortcuts()));
  fake_windows->windows["main"].minimized = true;
  press("CommandOrControl+Alt+Shift+1");
  // The record key was pressed while main was minimized, and still no window request was made.
  EXPECT_TRUE(fake_windows->requests.empty());
  press("CommandOrControl+Shift+1");
  press("CommandOrControl+Shift+1", KeyState::released);
  // One set of three requests: the press made them, in this order, and the release added none.
  EXPECT_EQ(fake_windows->requests,
            (std::vector<std::pair<std::string, windows::WindowRequest>>{{"main", windows::WindowRequest::unminimize},
                                                                         {"main", windows::WindowRequest::show},
                                                                         {"main", windows::WindowRequest::focus}}));
  // Only the requests are cleared. The emitted events go on adding up, so the last check covers
  // the whole test.
  fake_windows->requests.clear();
  fake_windows->windows["main"].minimized = false;
  press("CommandOrControl+Shift+2");  // in sight: left as it is
  press("Ctrl+Shift+9");              // not configured
  EXPECT_TRUE(fake_windows->requests.empty());
  EXPECT_EQ(fake_windows->emitted(), (std::vector<Emitted>{{"main", "record-shortcut", R"({"mode":"screen"})"},
                                                            {"main", "capture-shortcut", R"({"mode":"screen"})"},
                                                            {"main", "capture-shortcut", R"({"mode":"region"})"}}));
}

TEST_F(ShortcutsTest, WhileTheStudioIsOpenItsKeyTogglesDrawingAndSurvivesNewShortcuts) {
  const std::uint64_t studio_key = id_of("CommandOrControl+Alt+Shift+D");
  shortcuts->set_state(shortcuts->apply(shortcuts::default_shortcuts()));
  shortcuts->set_studio_shortcut(true);
  shortcuts->set_state(shortcuts->apply(shortcuts::default_shortcuts()));  // new shortcuts meanwhile
  EXPECT_TRUE(registry->held.contains(studio_key));
  // The four defaults and the studio's own key.
  EXPECT_EQ(registry->held.size(), 5u);

  // Even a configured key on the same accelerator gives way to the studio.
  CaptureShortcuts configured = shortcuts::default_shortcuts();
  // Index 1 is the window key, as the mode in the last check shows.
  configured.accelerators[1] = "CommandOrControl+Alt+Shift+D";
  shortcuts->set_state(shortcuts->apply(configured));
  press("CommandOrControl+Alt+Shift+D");
  // Exactly one event, sent to rec-bar: the configured window key on the same accelerator must not
  // fire as well.
  EXPECT_EQ(fake_windows->emitted(), (std::vector<Emitted>{{"rec-bar", "studio-toggle-draw", "null"}}));

  shortcuts->set_studio_shortcut(false);
  EXPECT_FALSE(registry->held.contains(studio_key));
  // Since press does not ask the registry, the configured window key answers again as soon as the
  // studio is closed.
  press("CommandOrControl+Alt+Shift+D");
  EXPECT_EQ(fake_windows->emitted().back(), (Emitted{"main", "capture-shortcut", R"({"mode":"window"})"}));
}

}  // namespace
}  // namespace lv_app_lib::testing
