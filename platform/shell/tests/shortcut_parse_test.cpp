/*
 * Checks parse_shortcut, which turns text such as "Super+F12" into an X11 modifier mask and a
 * keysym, or into a message saying what was wrong. It also compares the id() of results.
 */
#include "lv_shell/global_shortcuts.hpp"

#include <gtest/gtest.h>

// After gtest: X.h's macros would rename names in its headers.
#include <X11/X.h>
#include <X11/keysym.h>

namespace lv_shell {
namespace {

TEST(ParseShortcut, ReadsModifiersAndOneKeyInAnyCase) {
  struct Case {
    const char* text;
    std::uint32_t modifiers;
    std::uint32_t key;
  };
  // CommandOrControl means Control, while Command alone means Super, which is Mod4Mask. A repeated
  // modifier sets the same bit again, so Ctrl+Control is just ControlMask. Letters give the
  // lower-case keysym, XK_d, even with Shift.
  const Case cases[] = {
      {"CommandOrControl+Shift+2", ControlMask | ShiftMask, XK_2},
      {"cmdorctrl+shift+2", ControlMask | ShiftMask, XK_2},
      {"CommandOrControl+Alt+Shift+D", ControlMask | Mod1Mask | ShiftMask, XK_d},
      {"Super+F12", Mod4Mask, XK_F12},
      {"Command+Option+Escape", Mod4Mask | Mod1Mask, XK_Escape},
      {"Ctrl+Control+/", ControlMask, XK_slash},
      {"Shift+PageDown", ShiftMask, XK_Next},
      {"Space", 0, XK_space},
  };
  for (const Case& c : cases) {
    auto parsed = parse_shortcut(c.text);
    // Stops here on failure, since the lines below read a value that would not exist.
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
    EXPECT_EQ(parsed->key, c.key) << c.text;
  }
  // The same modifiers and key give the same id, whatever the spelling.
  EXPECT_EQ(parse_shortcut("CommandOrControl+Shift+2")->id(), parse_shortcut("shift+ctrl+2")->id());
  EXPECT_NE(parse_shortcut("CommandOrControl+Shift+2")->id(), parse_shortcut("CommandOrControl+Shift+1")->id());
  EXPECT_NE(parse_shortcut("Shift+2")->id(), parse_shortcut("CommandOrControl+Shift+2")->id());
}

TEST(ParseShortcut, SaysWhyATextNamesNoShortcut) {
  // The last part is the key and those before it are modifiers, so "A+B" fails on A. Spaces are
  // not trimmed.
  const std::pair<const char*, const char*> cases[] = {
      {"CommandOrControl+Shift+Banana", "unknown key \"Banana\" in \"CommandOrControl+Shift+Banana\""},
      {"Hyper+A", "unknown modifier \"Hyper\" in \"Hyper+A\""},
      {"A+B", "unknown modifier \"A\" in \"A+B\""},
      {"Ctrl+", "accelerator \"Ctrl+\" has no key"},
      {"", "accelerator \"\" has no key"},
      {"Ctrl+F25", "unknown key \"F25\" in \"Ctrl+F25\""},
      {"Ctrl+ 2", "unknown key \" 2\" in \"Ctrl+ 2\""},
  };
  for (const auto& [text, message] : cases) {
    auto parsed = parse_shortcut(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(), message) << text;
  }
}

}  // namespace
}  // namespace lv_shell
