// The menu bar: its tables, the translation hook, Open Recent, the routing of clicks, and the two
// commands the front end uses to translate it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_menu_host.hpp"
#include "front_end_calls.hpp"
#include "menu/menu_bar.hpp"
#include "menu/menus.hpp"
#include "menu/routing.hpp"

namespace lv_app_lib::testing {
namespace {

using lv_shell::MenuEntry;
using lv_shell::MenuItem;
using lv_shell::Submenu;
using menu::MenuInputs;
using menu::Translate;

// Checks the menus at two levels. The plain tests build a bar or a list of entries from a
// translate function and MenuInputs, then flatten it with lines() into text such as
// "file.open|Open…|CmdOrCtrl+O", where "-" is a separator, "!" marks a disabled item and ">" a
// submenu. The MenuCommands tests send commands and change notices to a Menus object on a fake
// host, then pump the UI until that host has recorded the expected number of installed bars or
// refills. Menus and items are found by position, so the order fixed by the first test matters to
// the later ones.
const Translate english = [](std::string_view text) { return std::string(text); };

// Default inputs mean no recent files, one screen and no sharing services. That is why Share holds
// only the desktop picture item and "Record screen" has no ellipsis. Later tests rely on the
// positions fixed here: File is 1, Capture is 5 and Share is 6.
TEST(MenuBar, HoldsTheNineMenusWithTheirIdsLabelsAndKeysInOrder) {
  const lv_shell::MenuBar bar = menu::menu_bar(english, MenuInputs{});
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
      {"Lorvane",
       {"app.about|About Lorvane|", "app.checkUpdates|Check for Updates…|", "-", "app.settings|Settings…|CmdOrCtrl+,",
        "-", "*Services", "-", "*Hide Lorvane", "*Hide Others", "*Show All", "-", "*Quit Lorvane"}},
      {"File",
       {"file.newWindow|New Window|CmdOrCtrl+N", "file.open|Open…|CmdOrCtrl+O",
        "file.openFolder|Open Folder…|CmdOrCtrl+Shift+O", ">file.openRecent|Open Recent",
        "file.newFromClipboard|New from Clipboard|", "-", "file.close|Close Image|CmdOrCtrl+W",
        "file.closeWindow|Close Window|CmdOrCtrl+Shift+W", "file.save|Save|CmdOrCtrl+S",
        "file.saveAs|Save As / Export…|CmdOrCtrl+Shift+S", "file.saveDocument|Save Editable Document…|CmdOrCtrl+Alt+S",
        "-", "view.compare|Compare With…|"}},
      {"Edit",
       {"edit.undo|Undo|CmdOrCtrl+Z", "edit.redo|Redo|CmdOrCtrl+Shift+Z", "-", "*Cut", "*Copy", "*Paste",
        "edit.pasteReplace|Paste and Replace Image|CmdOrCtrl+Shift+V", "*Select All", "-",
        "arrange.duplicate|Duplicate|CmdOrCtrl+D", "edit.clear|Clear Annotations|", "-", "edit.find|Find…|CmdOrCtrl+F",
        "edit.findNext|Find Next|CmdOrCtrl+G", "edit.findPrevious|Find Previous|CmdOrCtrl+Shift+G", "-",
        "window.history|Action History|CmdOrCtrl+Y"}},
      {"View",
       {"view.zoomIn|Zoom In|CmdOrCtrl+=", "view.zoomOut|Zoom Out|CmdOrCtrl+-", "view.actual|Actual Size|CmdOrCtrl+1",
        "view.fit|Zoom to Fit|CmdOrCtrl+0", "-", "view.nextPage|Next Page|", "view.prevPage|Previous Page|",
        "view.goToPage|Go to Page…|", "-", "view.grid|Grid|CmdOrCtrl+J", "view.inspector|Inspector|CmdOrCtrl+I", "-",
        "panel.filmstrip|Filmstrip|", "panel.stickers|Stickers|"}},
      {"Image",
       {"image.removeBackground|Remove Background|", "image.upscale2|Upscale 2×|", "image.upscale4|Upscale 4×|",
        "image.replace|Replace Image…|", "image.crop|Crop|", "image.extend|Extend Canvas…|",
        "image.straighten|Straighten|", "image.redEye|Fix Red Eyes|", "image.rotateLeft|Rotate Left|CmdOrCtrl+L",
        "image.rotateRight|Rotate Right|CmdOrCtrl+R", "image.flipHorizontal|Flip Horizontal|",
        "image.flipVertical|Flip Vertical|", "image.rotateAngle|Rotate by Angle…|", "image.resize|Resize…|",
        "image.adjust|Adjust Colours…|"}},
      {"Capture",
       {"capture.region|Region…|", "capture.window|Window…|", "capture.screen|Screen|", "-",
        "record.region|Record region…|", "record.window|Record a window…|", "record.screen|Record screen|"}},
      {"Share", {"share.@desktop|Set Desktop Picture|"}},
      {"Window",
       {"*Minimize", "window.fill|Zoom|", "window.center|Center|", "-",
        "window.fullscreen|Enter Full Screen|Ctrl+CmdOrCtrl+F", "-",
        "window.notifications|Notifications|CmdOrCtrl+Alt+N", "window.history|Action History|", "-",
        "*Bring All to Front"}},
      {"Help",
       {"help.shortcuts|Keyboard Shortcuts|CmdOrCtrl+/", "help.feedback|Send Feedback…|", "-",
        "app.about|About Lorvane|"}},
  };
  // Stops the test on a differing count, since the loop would otherwise index past the end of the
  // shorter list.
  ASSERT_EQ(bar.size(), expected.size());
  for (std::size_t i = 0; i < bar.size(); ++i) {
    EXPECT_EQ(bar[i].title, expected[i].first);
    EXPECT_EQ(lines(bar[i].entries), expected[i].second) << expected[i].first;
  }
}

// The second input says that there is more than one screen, which adds the ellipsis to the
// recording label. The third lists the sharing services in the order in which they appear.
TEST(MenuBar, TwoScreensAskWhichScreenToRecordAndShareListsItsServices) {
  const lv_shell::MenuBar bar =
      menu::menu_bar(english, MenuInputs{{}, true, {{"Mail"}, {"Send with Mail"}, {"Email"}, {"mail.app"}, {"Air Drop"}}});
  EXPECT_EQ(lines(bar[5].entries).back(), "record.screen|Record screen…|");
  // The mail shortcut goes to "Mail" and to names ending in the separate word "Mail". "Email" and
  // "mail.app" get none, so the match is by word and by case. Two matching services both keep the
  // shortcut. The id is "share." and the service's name unchanged, spaces included, and the
  // separator appears only when there are services.
  EXPECT_EQ(lines(bar[6].entries),
            (std::vector<std::string>{"share.Mail|Mail|CmdOrCtrl+Shift+M",
                                      "share.Send with Mail|Send with Mail|CmdOrCtrl+Shift+M", "share.Email|Email|",
                                      "share.mail.app|mail.app|", "share.Air Drop|Air Drop|", "-",
                                      "share.@desktop|Set Desktop Picture|"}));
}

TEST(MenuTranslations, RecordLabelsOnceInOrderAndANewMapReplacesTheOldWhole) {
  menu::MenuTranslations translations;
  // Captures by reference, so the lookups made while the bar is built are recorded in the very
  // object that is inspected below.
  const Translate tr = [&](std::string_view text) { return translations.tr(text); };
  // The recent file is called Crop on purpose: its name is the same text as a label in the Image
  // menu, so the build looks "Crop" up twice.
  const lv_shell::MenuBar bar = menu::menu_bar(tr, MenuInputs{{"/pictures/Crop"}, false, {}});
  const std::vector<std::string> used = translations.used();
  // Open Recent first, with its file names, then the menus in order; both "record.screen" variants.
  ASSERT_GE(used.size(), 5u);
  EXPECT_EQ((std::vector<std::string>(used.begin(), used.begin() + 5)),
            (std::vector<std::string>{"Open Recent", "Crop", "Clear Menu", "About Lorvane", "Check for Updates…"}));
  // Each of these two texts is looked up more than once, "Crop" for the file and the Image menu,
  // "About Lorvane" for the first menu and Help, yet is recorded once.
  EXPECT_EQ(std::count(used.begin(), used.end(), "Crop"), 1);
  EXPECT_EQ(std::count(used.begin(), used.end(), "About Lorvane"), 1);
  EXPECT_EQ(std::count(used.begin(), used.end(), "Record screen"), 1);
  // This bar is built for one screen and shows only "Record screen", but the other variant must be
  // recorded too, or a translator would not learn of it until a second screen appeared.
  EXPECT_EQ(std::count(used.begin(), used.end(), "Record screen…"), 1);
  // The title of the first menu is the program's name and does not pass through the translation.
  EXPECT_EQ(std::count(used.begin(), used.end(), "Lorvane"), 0);

  translations.replace({{"File", "Datei"}, {"Crop", "Zuschneiden"}, {"Record screen", "Bildschirm aufnehmen"}});
  EXPECT_EQ(translations.tr("File"), "Datei");
  EXPECT_EQ(translations.tr("Crop"), "Zuschneiden");
  EXPECT_EQ(translations.tr("Record screen…"), "Record screen…");  // keys match exactly
  // The second map has no "File", so that text comes back untranslated, which shows that maps are
  // swapped and not merged.
  translations.replace({{"Edit", "Bearbeiten"}});
  EXPECT_EQ(translations.tr("File"), "File");
  EXPECT_EQ(translations.tr("Edit"), "Bearbeiten");
  // The lookups above asked only for texts that the build had already recorded, so the list keeps
  // its length and its order.
  EXPECT_EQ(translations.used(), used);  // nothing new was seen
}

TEST(OpenRecent, ListsFileNamesThenASeparatorAndClearMenuEnabledOnlyWithPaths) {
  // Even an empty list gives two entries, so the submenu is not blank.
  EXPECT_EQ(lines(menu::recent_entries(english, {})), (std::vector<std::string>{"-", "!file.clearRecents|Clear Menu|"}));
  // The id carries the whole path, which keeps the two shot.png items apart. The label is the last
  // component: a trailing slash is ignored, so "/pictures/" gives "pictures", while "/" and
  // "/x/.." have no usable name and show the path itself.
  EXPECT_EQ(lines(menu::recent_entries(english, {"/a/shot.png", "/b/shot.png", "/", "/pictures/", "/x/..", "plain"})),
            (std::vector<std::string>{"recent./a/shot.png|shot.png|", "recent./b/shot.png|shot.png|", "recent./|/|",
                                      "recent./pictures/|pictures|", "recent./x/..|/x/..|", "recent.plain|plain|", "-",
                                      "file.clearRecents|Clear Menu|"}));
}

// The dot belongs to the prefix: "app." passes, while "app" and "appx.about" do not. Case counts,
// and a dotted id with an unlisted prefix such as "studio.x" is no command.
TEST(MenuRouting, OnlyIdsWithACommandPrefixAreCommands) {
  const std::pair<const char*, bool> cases[] = {
      {"app.", true},         {"app.about", true},    {"recent./x.png", true}, {"share.@desktop", true},
      {"arrange.duplicate", true}, {"apple", false},  {"app", false},          {"appx.about", false},
      {"", false},            {"App.about", false},   {"hide", false},         {"studio.x", false},
  };
  for (const auto& [id, expected] : cases) EXPECT_EQ(menu::is_command_id(id), expected) << id;
}

TEST(MenuRouting, AClickGoesToTheFocusedDocumentWindowOnly) {
  FakeWindowHost host;
  windows::WindowsState state;
  menu::route_menu_click(host, state, "file.open");  // no window at all
  // Indexing creates the window, here without focus, so it must receive nothing.
  host.windows["main"];
  host.windows["w2"].focused = true;
  // Two windows have focus at once. "rec-bar" is not a document window, so the click must go to
  // "w2" whatever the order of the search.
  host.windows["rec-bar"].focused = true;
  menu::route_menu_click(host, state, "file.open");
  menu::route_menu_click(host, state, "quit");
  menu::route_menu_click(host, state, "recent./a \"b\".png");
  // The fake host keeps the events of all four clicks. Only two are there, so the click without a
  // window and the one on "quit" sent nothing. The quotes in the file name must be escaped to keep
  // the payload valid JSON.
  EXPECT_EQ(host.emitted(), (std::vector<Emitted>{{"w2", "menu-command", R"({"id":"file.open"})"},
                                                   {"w2", "menu-command", R"({"id":"recent./a \"b\".png"})"}}));
}

// Every test starts with one bar already installed by the constructor, so a count of 2 in
// installed means one rebuild. The commands get only a name and JSON, so the Menus object has to
// be registered in states before the first call.
class MenuCommands : public FrontEndCalls {
 protected:
  MenuCommands() {
    states.manage(menus);
    // An EXPECT, because GoogleTest's ASSERT macros return from the function and cannot be used in
    // a constructor.
    EXPECT_TRUE(menus->build_and_install());
  }
  // The label of the first item of the File menu in the last installed bar.
  std::string last_new_window_label() const {
    // Index 1 is the File menu. std::get throws if its first entry is ever something other than a
    // plain item.
    const auto& item = std::get<MenuItem>(host->installed.back()[1].entries[0]);
    return item.label;
  }

  // Must stay declared before menus, whose initialiser uses it.
  std::shared_ptr<FakeMenuHost> host = std::make_shared<FakeMenuHost>();
  std::shared_ptr<menu::Menus> menus = std::make_shared<menu::Menus>(host);
};

TEST_F(MenuCommands, SetMenuLabelsReplacesTheMapAndRebuildsTheBar) {
  Reply strings = call("menu_strings", "{}");
  ASSERT_EQ(strings.kind, Reply::Kind::json);
  // With no recent files, "Clear Menu" follows "Open Recent" directly.
  EXPECT_TRUE(strings.body.starts_with(R"(["Open Recent","Clear Menu","About Lorvane",)")) << strings.body;

  EXPECT_EQ(call("set_menu_labels", R"({"labels":{"New Window":"Neues Fenster","File":"Ablage"}})").body, "null");
  // The reply does not show that the bar is in place; the rebuild is seen by pumping the UI until
  // the second bar arrives.
  ui.pump_until([&] { return host->installed.size() == 2; });
  EXPECT_EQ(last_new_window_label(), "Neues Fenster");
  EXPECT_EQ(host->installed.back()[1].title, "Ablage");

  // An empty map is valid and brings back the built-in labels.
  EXPECT_EQ(call("set_menu_labels", R"({"labels":{}})").body, "null");
  ui.pump_until([&] { return host->installed.size() == 3; });
  EXPECT_EQ(last_new_window_label(), "New Window");
}

TEST_F(MenuCommands, AMalformedMapIsRefusedAndChangesNothing) {
  EXPECT_EQ(call("set_menu_labels", R"({"labels":{"New Window":"Neues Fenster"}})").body, "null");
  // A value that is not a string, a list, null and a missing key are each refused.
  for (const char* labels : {R"({"labels":{"File":7}})", R"({"labels":["File"]})", R"({"labels":null})", "{}"}) {
    EXPECT_EQ(call("set_menu_labels", labels).kind, Reply::Kind::refusal) << labels;
  }
  // The map from the first call still holds, so a refused call leaves no half-applied labels.
  EXPECT_EQ(menus->translations.tr("New Window"), "Neues Fenster");
}

TEST_F(MenuCommands, EachBuildListsTheSharingServicesOfThatMoment) {
  EXPECT_EQ(lines(host->installed.back()[6].entries), (std::vector<std::string>{"share.@desktop|Set Desktop Picture|"}));
  // Changing the host's list does nothing by itself; the next build asks for it again.
  host->services = {"Image Viewer", "Thunderbird Mail"};
  ASSERT_TRUE(menus->build_and_install());
  EXPECT_EQ(lines(host->installed.back()[6].entries),
            (std::vector<std::string>{"share.Image Viewer|Image Viewer|",
                                      "share.Thunderbird Mail|Thunderbird Mail|CmdOrCtrl+Shift+M", "-",
                                      "share.@desktop|Set Desktop Picture|"}));
}

TEST_F(MenuCommands, NewRecentsRefillOpenRecentInPlace) {
  // Both changes are made before the UI is pumped, and each still gets its own refill, in order.
  menu::set_recents(ui, {"/p/one.png"});
  menu::set_recents(ui, {});
  ui.pump_until([&] { return host->refills.size() == 2; });
  EXPECT_EQ(host->refills[0], (std::pair<std::string, std::vector<std::string>>{
                                  "file.openRecent", {"recent./p/one.png|one.png|", "-", "file.clearRecents|Clear Menu|"}}));
  EXPECT_EQ(host->refills[1].second, (std::vector<std::string>{"-", "!file.clearRecents|Clear Menu|"}));
  // Still the constructor's bar: only the submenu's content was exchanged.
  EXPECT_EQ(host->installed.size(), 1u);  // no rebuild
}

// What counts is whether there are at least two screens, since only that changes the recording
// label.
TEST_F(MenuCommands, FocusRebuildsOnlyWhenTheScreenCountCrossesTwo) {
  menu::screens_changed(ui);
  host->screens = 2;
  menu::screens_changed(ui);
  ui.pump_until([&] { return host->installed.size() == 2; });
  EXPECT_EQ(lines(host->installed.back()[5].entries).back(), "record.screen|Record screen…|");
  // Going from two to three stays on the same side, so no bar is due.
  host->screens = 3;
  menu::screens_changed(ui);
  host->screens = 0;  // the screens cannot be listed
  menu::screens_changed(ui);
  // Three bars in all: the first, the one for two screens and the one for none. Zero counts as
  // fewer than two, so the ellipsis goes away again.
  ui.pump_until([&] { return host->installed.size() == 3; });
  EXPECT_EQ(lines(host->installed.back()[5].entries).back(), "record.screen|Record screen|");
}

}  // namespace
}  // namespace lv_app_lib::testing
