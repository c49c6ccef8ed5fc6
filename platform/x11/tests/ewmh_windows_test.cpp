// The window list and the window-manager resizer on Xvfb with openbox, over two windows of other
// processes: listed front to back with pid, class, title and content frame; moved, resized, raised,
// made full screen and back; and a sized capture at 1001 pixels wide that puts the window back.

#include "x_scene.hpp"

#include "lv_capture/sized_capture.hpp"
#include "lv_capture/window_shot.hpp"
#include "lv_capture/window_waits.hpp"
#include "lv_x11/ewmh_windows.hpp"

namespace lv_x11::test {
namespace {

using lv_capture::WindowInfo;

// One window in a process of its own: what it is asked to be, then the pid and the frame it really
// got. The size is that of the content, but the content's corner lies a little inside the asked x
// and y, so a test's moves are undone from first and not from x and y.
struct TestWindow {
  const char* title;
  const char* app;
  int w, h, x, y;
  pid_t pid = 0;
  WindowInfo first{};  // as the window manager first placed it
};

// The waits' own time limits, stretched five times: a loaded machine may take seconds where a quiet
// one takes milliseconds, and a window manager that is merely slow must not fail the tests.
class PatientTimer final : public lv_capture::Timer {
 public:
  std::chrono::steady_clock::time_point now() override {
    // Only a fifth of the real time is reported, so a wait limited to 2 s by this clock gives up
    // after 10 real seconds. The sleeps are not stretched, so polling stays as frequent as before.
    return start_ + (std::chrono::steady_clock::now() - start_) / 5;
  }
  void sleep(std::chrono::milliseconds time) override { std::this_thread::sleep_for(time); }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Shares one openbox and two windows between the tests of the suite, while each test gets its own
// EwmhWindows and timer. TearDown puts back frames but not the stacking order, so the listing
// test, which expects beta in front, has to run before the one that raises alpha.
class EwmhWindowsUnderOpenbox : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Started first, so that it can frame and place both windows as they appear.
    start_openbox(window_manager_);
    for (TestWindow* t : {&alpha_, &beta_}) {
      const std::string w = std::to_string(t->w), h = std::to_string(t->h), x = std::to_string(t->x),
                        y = std::to_string(t->y);
      // argv only points into the strings above, so they must live until the spawn call returns;
      // the nullptr ends the list.
      const char* argv[] = {LV_TEST_WINDOW, t->title, t->app, w.c_str(), h.c_str(), x.c_str(), y.c_str(), nullptr};
      ASSERT_EQ(::posix_spawn(&t->pid, LV_TEST_WINDOW, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
      // One after the other, so that the second is certainly in front.
      ASSERT_TRUE(listed(*t)) << t->title << " never showed";
      t->first = *find(*t);
    }
  }
  static void TearDownTestSuite() {
    stop(alpha_.pid);
    stop(beta_.pid);
    stop(window_manager_);
  }

  // Makes its own EwmhWindows, because the suite's set-up calls it before there is a fixture
  // object. The match is by pid, so each test process must show just one window.
  static std::optional<WindowInfo> find(const TestWindow& t) {
    lv_x11::EwmhWindows x;
    for (const WindowInfo& w : lv_capture::list(x, std::uint32_t(::getpid()))) {
      if (w.pid == std::uint32_t(t.pid)) return w;
    }
    return std::nullopt;
  }
  static bool listed(const TestWindow& t) {
    // A new process needs time before its window is listed: 500 tries with 10 ms pauses give it
    // about 5 s, plus the time the lookups take.
    for (int i = 0; i < 500; ++i) {
      if (find(t)) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // The window back at its first frame and out of full screen, whatever a test did to it.
  void TearDown() override {
    for (const TestWindow* t : {&alpha_, &beta_}) {
      const auto w = find(*t);
      // Nothing is sent to a window that is gone or already in place. Full screen needs no check
      // of its own, since 1280 by 800 differs from both windows' sizes. It is left first, so that
      // the position and size that follow are asked of an ordinary window.
      if (!w || (w->x == t->first.x && w->y == t->first.y && w->w == t->w && w->h == t->h)) continue;
      (void)windows.set_full_screen(*w, false);
      (void)windows.set_position(*w, t->first.x, t->first.y);
      (void)windows.set_size(*w, t->w, t->h);
      (void)lv_capture::settle(watch(), *w, t->w, t->h);
    }
  }

  // The waits take their windows and their clock from here, so they run on the stretched timer.
  lv_capture::WindowWatch watch() { return {windows, timer}; }

  lv_x11::EwmhWindows windows;
  PatientTimer timer;
  static inline pid_t window_manager_ = 0;
  static inline TestWindow alpha_{"Alpha window", "AlphaApp", 300, 200, 100, 120};
  // The dash in the title is not ASCII, so the listing test also shows that a UTF-8 title comes
  // through whole.
  static inline TestWindow beta_{"Beta — window", "BetaApp", 420, 250, 500, 300};
};

TEST_F(EwmhWindowsUnderOpenbox, ListsOtherProcessesWindowsFrontToBackWithTheirFacts) {
  const auto listed = lv_capture::list(windows, std::uint32_t(::getpid()));
  std::vector<WindowInfo> ours;
  // Other windows may be on the display, so only these two are kept, still in list order: beta at
  // 0, alpha at 1.
  for (const WindowInfo& w : listed) {
    if (w.pid == std::uint32_t(alpha_.pid) || w.pid == std::uint32_t(beta_.pid)) ours.push_back(w);
  }
  ASSERT_EQ(ours.size(), 2u);
  const WindowInfo& front = ours[0];
  const WindowInfo& back = ours[1];
  EXPECT_EQ(front.pid, std::uint32_t(beta_.pid));
  EXPECT_EQ(front.title, "Beta — window");
  EXPECT_EQ(front.app, "BetaApp");
  EXPECT_EQ(back.title, "Alpha window");
  EXPECT_EQ(back.app, "AlphaApp");
  // Sizes must match exactly, but the corners leave room for the frame: alpha, asked for at 100,
  // 120, may have its content at x 100 to 119 and y 120 to 159.
  for (const auto& [w, t] : {std::pair{front, beta_}, {back, alpha_}}) {
    EXPECT_EQ(w.w, t.w) << t.title;
    EXPECT_EQ(w.h, t.h) << t.title;
    // Openbox keeps a user-placed window's frame at the asked place, so the content lies just inside.
    EXPECT_GE(w.x, t.x) << t.title;
    EXPECT_LT(w.x, t.x + 20) << t.title;
    EXPECT_GE(w.y, t.y) << t.title;
    EXPECT_LT(w.y, t.y + 40) << t.title;
  }
  EXPECT_EQ(lv_capture::window(windows, front.id), front);
}

// Windows as odd programs leave them: an old Latin-1 title beside a broken EWMH one, no class, no pid, a
// fully transparent window and a panel.
TEST_F(EwmhWindowsUnderOpenbox, ReadsOddWindowsAsTheFiltersExpect) {
  Scene scene;
  Display* d = scene.display();
  const auto latin = scene.window(60, 500, 120, 90, {1, 2, 3}, {1, 2, 3}, true);
  // 0xe9 is é in Latin-1 and is not valid UTF-8 on its own, so the title can equal "Café" below
  // only if the byte was converted.
  const unsigned char latin1_title[] = {'C', 'a', 'f', 0xe9};
  XChangeProperty(d, latin, XA_WM_NAME, XA_STRING, 8, PropModeReplace, latin1_title, 4);
  // An EWMH title that is not UTF-8 (an overlong NUL) is passed over for the old one.
  const unsigned char overlong[] = {'x', 0xc0, 0x80};
  XChangeProperty(d, latin, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                  PropModeReplace, overlong, 3);
  const auto clear = scene.window(200, 500, 120, 90, {1, 2, 3}, {1, 2, 3}, true);
  // Xlib takes format 32 data as an array of longs, even where a long has 64 bits, so this must
  // not be a 32-bit integer. The Atom below is passed the same way.
  const unsigned long transparent = 0;
  XChangeProperty(d, clear, XInternAtom(d, "_NET_WM_WINDOW_OPACITY", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&transparent), 1);
  const auto panel = scene.window(340, 500, 120, 90, {1, 2, 3}, {1, 2, 3}, true);
  const Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(d, panel, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dock), 1);
  // Xlib may still hold the changes in its queue; the sync has the server handle them before they
  // are read back.
  XSync(d, False);

  const auto raw = windows.by_id(latin);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->title, "Café");
  EXPECT_EQ(raw->app, "");
  EXPECT_EQ(raw->pid, std::nullopt);
  ASSERT_TRUE(windows.by_id(clear));
  EXPECT_EQ(windows.by_id(clear)->alpha, 0.0);
  EXPECT_FALSE(windows.by_id(panel)->ordinary);

  std::vector<std::uint64_t> listed;
  for (const WindowInfo& w : lv_capture::list_with_own(windows)) listed.push_back(w.id);
  EXPECT_NE(std::find(listed.begin(), listed.end(), latin), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), clear), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), panel), listed.end());
  // A missing pid is nullopt in the raw facts above but 0 in a WindowInfo.
  EXPECT_EQ(lv_capture::window(windows, latin)->pid, 0u);
  for (const Window w : {latin, clear, panel}) XDestroyWindow(d, w);
  XSync(d, False);
}

TEST_F(EwmhWindowsUnderOpenbox, AWindowThatDoesNotExistIsNoneAndRefusesRequests) {
  constexpr std::uint64_t kNoSuchWindow = 0x7ffffff0;
  EXPECT_EQ(lv_capture::window(windows, kNoSuchWindow), std::nullopt);
  // X ids fit in 32 bits, so this one names no window; cut down to 32 bits it would turn into 0.
  EXPECT_EQ(lv_capture::window(windows, std::uint64_t(1) << 40), std::nullopt);
  // The record looks plausible, so the refusals have to come from finding no such window and not
  // from bad values.
  const WindowInfo ghost{kNoSuchWindow, 1, "Ghost", "gone", 0, 0, 100, 100};
  for (const auto& r : {windows.set_size(ghost, 200, 200), windows.set_position(ghost, 5, 5),
                        windows.set_full_screen(ghost, true)}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "capture failed: the window is no longer on screen");
  }
  EXPECT_FALSE(windows.full_screen(ghost));
  EXPECT_TRUE(windows.resizing_supported());
}

TEST_F(EwmhWindowsUnderOpenbox, MovesResizesAndRaisesAWindow) {
  const auto alpha = find(alpha_);
  ASSERT_TRUE(alpha);
  ASSERT_TRUE(windows.set_position(*alpha, 240, 180));
  // The window manager acts on a request in its own time, so the frame is read after a wait and
  // not straight after the call.
  auto moved = lv_capture::settle_at(watch(), *alpha, 240, 180);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->x, 240);
  EXPECT_EQ(moved->y, 180);
  EXPECT_EQ(moved->w, alpha_.w);

  ASSERT_TRUE(windows.set_size(*moved, 350, 222));
  auto sized = lv_capture::settle(watch(), *moved, 350, 222);
  ASSERT_TRUE(sized);
  EXPECT_EQ(sized->w, 350);
  EXPECT_EQ(sized->h, 222);
  EXPECT_EQ(sized->x, 240) << "a resize keeps the content's corner";

  windows.raise(*sized);
  // Alpha starts behind beta, so it gets to the front only by the raise, which has about 3 s to
  // take effect. The lookup comes before front(), which needs a list that is not empty.
  for (int i = 0; i < 300 && find(alpha_) && lv_capture::list(windows, 0).front().id != alpha->id; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(lv_capture::list(windows, 0).front().id, alpha->id);
}

TEST_F(EwmhWindowsUnderOpenbox, EntersAndLeavesFullScreen) {
  const auto beta = find(beta_);
  ASSERT_TRUE(beta);
  EXPECT_FALSE(windows.full_screen(*beta));
  ASSERT_TRUE(windows.set_full_screen(*beta, true));
  // The test screen is 1280 by 800, and full screen has to cover it from 0, 0 with no room left
  // for a frame.
  auto full = lv_capture::settle(watch(), *beta, 1280, 800);
  ASSERT_TRUE(full);
  EXPECT_EQ((std::array{full->x, full->y, full->w, full->h}), (std::array{0.0, 0.0, 1280.0, 800.0}));
  EXPECT_TRUE(windows.full_screen(*beta));

  ASSERT_TRUE(windows.set_full_screen(*full, false));
  auto back = lv_capture::left_full_screen(watch(), *full);
  ASSERT_TRUE(back) << back.error().text();
  // Nothing here asks for 420 by 250: leaving full screen has to bring the earlier size back by
  // itself.
  EXPECT_EQ((std::array{back->w, back->h}), (std::array{double(beta_.w), double(beta_.h)}));
  EXPECT_FALSE(windows.full_screen(*beta));
}

TEST_F(EwmhWindowsUnderOpenbox, CapturesAWindowAt1001PixelsWideAndPutsItBack) {
  const auto beta = find(beta_);
  ASSERT_TRUE(beta);
  lv_capture::HelperWindowShooter shooter(LV_SCREENCAPTURE, windows);
  // Beta is 420 by 250, so the window has to be resized for the shot to show 1001 by 333 of its
  // own pixels.
  auto shot = lv_capture::capture_with({watch(), shooter, windows}, *beta, 1001, 333, true);
  ASSERT_TRUE(shot) << shot.error().text();
  EXPECT_EQ(shot->image.width, 1001u);
  EXPECT_EQ(shot->image.height, 333u);
  EXPECT_TRUE(shot->exact);
  // The byte where the last pixel starts: 332 full rows of 1001 pixels and 1000 more make 333332,
  // times 4 bytes is 1333328. Checking both the first and the last pixel shows that the content
  // reaches the corners of the new size.
  const std::size_t last = (std::size_t(332) * 1001 + 1000) * 4;
  EXPECT_EQ((std::array{shot->image.rgba[0], shot->image.rgba[1], shot->image.rgba[2]}),
            (std::array<std::uint8_t, 3>{0x80, 0x80, 0x80}));
  EXPECT_EQ((std::array{shot->image.rgba[last], shot->image.rgba[last + 1], shot->image.rgba[last + 2]}),
            (std::array<std::uint8_t, 3>{0x80, 0x80, 0x80}));

  auto restored = lv_capture::settle(watch(), *beta, beta_.w, beta_.h);
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->w, beta_.w);
  EXPECT_EQ(restored->h, beta_.h);
  EXPECT_EQ(restored->x, beta->x) << "a sized capture never moves the window";
}

TEST_F(EwmhWindowsUnderOpenbox, ASizedCaptureOfAClosedWindowSaysItIsGone) {
  // A window of its own, so that closing it leaves alpha and beta to the other tests.
  const pid_t closed_pid = [] {
    pid_t pid = 0;
    const char* argv[] = {LV_TEST_WINDOW, "Short-lived", "Brief", "200", "150", "50", "50", nullptr};
    ::posix_spawn(&pid, LV_TEST_WINDOW, nullptr, nullptr, const_cast<char**>(argv), environ);
    return pid;
  }();
  // Wrapped as a TestWindow for the sake of listed and find, which look only at the pid.
  TestWindow brief{"Short-lived", "Brief", 200, 150, 50, 50, closed_pid, {}};
  ASSERT_TRUE(listed(brief));
  // Read while the window still shows, so that the capture gets a once valid record whose window
  // has since gone.
  const auto window = find(brief);
  stop(brief.pid);
  lv_capture::HelperWindowShooter shooter(LV_SCREENCAPTURE, windows);
  auto shot = lv_capture::capture_with({watch(), shooter, windows}, *window, 300, 200, true);
  ASSERT_FALSE(shot);
  EXPECT_EQ(shot.error().text(), "capture failed: the window is no longer on screen");
}

}  // namespace
}  // namespace lv_x11::test
