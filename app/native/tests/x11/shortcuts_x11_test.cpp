// Global shortcuts on a real X server (Xvfb, see CMakeLists.txt): another client presses the keys
// through XTest, or holds a key first. The default main loop turns on the test's thread, as it does on
// the UI thread in the program.

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "fake_windows.hpp"
#include "shortcuts/shortcuts.hpp"

// Last: Xlib's macros (None, Status, Bool) would rename names in the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace lv_app_lib::testing {
namespace {

using shortcuts::ShortcutKey;

// Another client of the same display.
struct OtherClient {
  OtherClient() : display(XOpenDisplay(nullptr)) {}
  ~OtherClient() {
    if (display) XCloseDisplay(display);
  }
  void key(KeySym sym, bool down) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, CurrentTime);
  }
  Display* display;
};

class GlobalShortcutsX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(other.display, nullptr) << "no X display";
    host.windows["main"].focused = true;
    auto registry = lv_shell::open_global_shortcuts([this](const lv_shell::Shortcut& fired, lv_shell::KeyState state) {
      handle_shortcut(*shortcuts, host, windows, fired, state);
    });
    ASSERT_TRUE(registry) << registry.error().message;
    shortcuts = std::make_shared<shortcuts::Shortcuts>(std::move(*registry));
  }

  // Turns the main loop until `count` events went out, or 10 seconds passed.
  void run_until_emitted(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (host.emitted().size() < count && std::chrono::steady_clock::now() < deadline) {
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
  }

  OtherClient other;
  FakeWindowHost host;
  windows::WindowsState windows;
  std::shared_ptr<shortcuts::Shortcuts> shortcuts;
};

TEST_F(GlobalShortcutsX11, CtrlShift2PressedInAnotherClientCapturesARegionOncePerPress) {
  shortcuts->set_state(shortcuts->apply(shortcuts::default_shortcuts()));
  ASSERT_TRUE(shortcuts->state().errors.empty()) << shortcuts->state().errors.front().message;

  // With Caps Lock on, and the key held long enough to repeat: still one capture.
  other.key(XK_Caps_Lock, true);
  other.key(XK_Caps_Lock, false);
  other.key(XK_Control_L, true);
  other.key(XK_Shift_L, true);
  other.key(XK_2, true);
  other.key(XK_2, true);
  other.key(XK_2, false);
  other.key(XK_Shift_L, false);
  other.key(XK_Control_L, false);
  other.key(XK_Caps_Lock, true);
  other.key(XK_Caps_Lock, false);
  XSync(other.display, False);
  run_until_emitted(1);
  // Time for a second event to show up, were the repeat taken for a press.
  for (int i = 0; i < 200; ++i) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  EXPECT_EQ(host.emitted(), (std::vector<Emitted>{{"main", "capture-shortcut", R"({"mode":"region"})"}}));
}

TEST_F(GlobalShortcutsX11, AKeyAnotherClientHoldsIsThatKeysError) {
  const KeyCode two = XKeysymToKeycode(other.display, XK_2);
  XGrabKey(other.display, two, ControlMask | ShiftMask, DefaultRootWindow(other.display), False, GrabModeAsync,
           GrabModeAsync);
  XSync(other.display, False);

  const shortcuts::ShortcutState state = shortcuts->apply(shortcuts::default_shortcuts());
  EXPECT_EQ(state.errors, (std::vector<shortcuts::ShortcutError>{
                              {ShortcutKey::region, "CommandOrControl+Shift+2", "the shortcut is held by another application"}}));

  // The others registered; once the other client lets go, the key can be had.
  XUngrabKey(other.display, two, ControlMask | ShiftMask, DefaultRootWindow(other.display));
  XSync(other.display, False);
  EXPECT_TRUE(shortcuts->apply(shortcuts::default_shortcuts()).errors.empty());
}

}  // namespace
}  // namespace lv_app_lib::testing
