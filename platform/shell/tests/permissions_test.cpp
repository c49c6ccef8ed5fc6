/*
 * Checks the table that says which shell interfaces each kind of window may call, and the lookups
 * built on it. A window's label places it in the document set, the recording set or neither, and
 * is_permitted joins that with the table's entry.
 */
#include "lv_shell/permissions.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace lv_shell {
namespace {

TEST(Permissions, TableHoldsEveryInterfaceOnceWithItsSets) {
  auto table = access_table();
  // The three counts below add up to this total, 94 + 11 + 3 = 108. A new interface therefore
  // changes the total and exactly one of them.
  EXPECT_EQ(table.size(), 108u);
  std::set<std::string_view> names;
  int both = 0, document = 0, recording = 0;
  for (const AccessEntry& entry : table) {
    EXPECT_TRUE(is_shell_interface(entry.interface)) << entry.interface;
    // insert reports false for a name already present, which is how a duplicate entry shows up.
    EXPECT_TRUE(names.insert(entry.interface).second) << "listed twice: " << entry.interface;
    switch (entry.granted_to) {
      case WindowSets::both: ++both; break;
      case WindowSets::document: ++document; break;
      case WindowSets::recording: ++recording; break;
    }
  }
  EXPECT_EQ(both, 94);
  EXPECT_EQ(document, 11);
  EXPECT_EQ(recording, 3);
}

TEST(Permissions, GrantsFollowTheWindowLabel) {
  struct Case {
    const char* label;
    const char* interface;
    bool permitted;
  };
  // A label must fit its set's form: "w12" is a document window, but "mainx" and "rec-other"
  // belong to no set and are refused even what both sets share. "rec-region-" passes with nothing
  // after the dash.
  const Case cases[] = {
      {"main", "dialog:save", true},
      {"w12", "dialog:save", true},
      {"w12", "event:listen", true},
      {"rec-region-3", "event:listen", true},
      {"rec-region-3", "window:set_size", true},
      {"rec-screen-0", "window:set_ignore_cursor_events", true},
      {"rec-bar", "dialog:save", false},                   // recording windows cannot open a save dialog
      {"main", "window:set_ignore_cursor_events", false},  // document windows cannot go click-through
      {"w3", "window:set_position", false},
      {"rec-camera", "drag:start_drag", false},
      {"rec-other", "event:listen", false},  // in neither set: no shell interface at all
      {"rec-other", "window:title", false},
      {"", "event:listen", false},
      {"mainx", "event:emit", false},
      {"rec-region-", "event:emit", true},
      {"main", "window:no_such_thing", false},
      {"main", "open_image", false},  // application commands are not in the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + c.interface);
    EXPECT_EQ(is_permitted(c.label, c.interface), c.permitted);
  }
}

TEST(Permissions, ShellInterfacesAreTheNamesWithAColon) {
  EXPECT_TRUE(is_shell_interface("window:title"));
  EXPECT_FALSE(is_shell_interface("open_image"));
  EXPECT_TRUE(is_known_interface("event:emit_to"));
  // The name has the form of a shell interface, but the table has no such entry.
  EXPECT_FALSE(is_known_interface("event:emit_all"));
}

}  // namespace
}  // namespace lv_shell
