// The window subsystem without a display: labels, paths reaching each page exactly once, the focused
// window, the quit guard, frames, fill and full screen, and window events.

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "fake_windows.hpp"
#include "front_end_calls.hpp"
#include "lv_base/json_read.hpp"
#include "windows/document_windows.hpp"
#include "windows/quit_guard.hpp"
#include "windows/window_events.hpp"
#include "windows/window_frame.hpp"
#include "windows/windows_state.hpp"

namespace lv_app_lib::windows {
namespace {

using testing::Emitted;
using testing::FakeWindow;
using testing::FakeWindowHost;
using Paths = std::vector<std::string>;

// The work area loses work_top at its top edge and keeps the screen's bottom edge: height 2000
// with work_top 50 gives a work area from y 50 that is 1950 high. All of these are pixels.
lv_shell::Monitor screen(int x, int y, int width, int height, int work_top = 0, double scale = 1.0) {
  return {"screen", {{x, y}, {width, height}}, {{x, y + work_top}, {width, height - work_top}}, scale};
}

// --- labels and opening --------------------------------------------------------------------------

TEST(OpenWindow, NumbersWindowsInTurnAndSkipsALabelInUse) {
  FakeWindowHost host;
  WindowsState state;
  // Naming a label is enough to make the window exist in the fake host.
  host.windows["main"];
  host.windows["w2"];  // opened some other way
  EXPECT_EQ(open_window(host, state, {}), "w1");
  EXPECT_EQ(open_window(host, state, {}), "w3");
  EXPECT_EQ(open_window(host, state, {"/a.png", "/b.png"}), "w4");
  // The paths given to open_window wait under the new label until that window's page reports
  // ready.
  EXPECT_EQ(state.page_ready("w4"), (Paths{"/a.png", "/b.png"}));
  EXPECT_EQ(state.page_ready("w1"), Paths{});
}

// The messages logged while it lives.
class LogCapture {
 public:
  LogCapture() : previous_(spdlog::default_logger()) {
    // The old logger is already held in previous_ when this runs, since members are initialized
    // before the constructor body. Swapping first would leave nothing to restore.
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink_));
  }
  ~LogCapture() { spdlog::set_default_logger(previous_); }
  std::vector<std::string> messages() const {
    std::vector<std::string> texts;
    // The payload is only a view into the sink's message, so its characters are copied into
    // strings of their own.
    for (const auto& message : sink_->last_raw()) texts.emplace_back(message.payload.begin(), message.payload.end());
    return texts;
  }

 private:
  // The sink keeps the last 8 messages; a test that logs more would lose the earliest.
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
  std::shared_ptr<spdlog::logger> previous_;
};

TEST(OpenWindow, AWindowThatCannotOpenLeavesNoPathsBehindAndLogsThem) {
  LogCapture log;
  FakeWindowHost host;
  WindowsState state;
  // Both refusals are needed to show that a failed attempt uses up its number: w1 fails, then w2
  // fails, and the third attempt gets w3. Had the number been kept, the third would have run into
  // the refused w1 again.
  host.refused_labels = {"w1", "w2"};
  auto failed = open_window(host, state, {"/a.png", "/b c.png"});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), (CmdError{ErrorCode::io, "could not open a window: the application is exiting"}));
  EXPECT_EQ(state.take("w1"), Paths{});
  EXPECT_FALSE(open_window(host, state, {}));
  // The second failure had no paths to lose, so the log holds this one message and nothing for w2.
  EXPECT_EQ(log.messages(), std::vector<std::string>{"could not open window w1 for 2 path(s), they are not "
                                                     "opened: /a.png, /b c.png"});
  EXPECT_EQ(open_window(host, state, {}), "w3");
}

// --- paths reach each page exactly once ----------------------------------------------------------

// One step of the race between paths arriving and a page getting ready.
enum class Step { deliver_a, deliver_b, ui_ready, take_initial, reload };

// What the page saw, in order: answers of ui_ready / take_initial_paths and the "open-paths" events
// that came while it listened (from its ui_ready on, until it is reloaded).
Paths run_steps(const std::vector<Step>& steps) {
  auto host = std::make_shared<FakeWindowHost>();
  auto state = std::make_shared<WindowsState>();
  host->windows["main"].focused = true;
  Paths seen;
  bool listening = false;
  // Counts the events already read, so that an event is looked at once even though emitted()
  // answers the whole list after each step.
  std::size_t events_read = 0;
  auto read_events = [&] {
    auto emitted = host->emitted();
    for (; events_read < emitted.size(); ++events_read) {
      auto payload = lv_base::json::parse_strict(emitted[events_read].payload);
      EXPECT_EQ(emitted[events_read].event, "open-paths");
      // An event sent to a page that is not listening is used up without being seen, as it would
      // be in a real page. A path sent too early therefore goes missing from the result and fails
      // the test.
      if (!listening) continue;
      for (const auto& path : payload->at("paths")) seen.push_back(path.template get<std::string>());
    }
  };
  for (Step step : steps) {
    switch (step) {
      case Step::deliver_a: open_paths_in_focused(*host, *state, {"/a1.png", "/a2.png"}); break;
      case Step::deliver_b: open_paths_in_focused(*host, *state, {"/b.png"}); break;
      case Step::take_initial:
        for (auto& path : state->take("main")) seen.push_back(path);
        break;
      case Step::ui_ready:
        // The queued paths are taken before listening starts, so they stand ahead of paths that
        // come later as events.
        for (auto& path : state->page_ready("main")) seen.push_back(path);
        listening = true;
        break;
      case Step::reload:
        // Replacing the page has to make the window count as not ready again. Otherwise the next
        // delivery would go out as an event to a page that has not yet begun to listen.
        on_window_event(host, state, {"main", lv_shell::WindowEventKind::page_replaced});
        listening = false;
        break;
    }
    read_events();
  }
  return seen;
}

TEST(OpenPaths, EveryPathReachesThePageExactlyOnceInArrivalOrder) {
  using enum Step;
  // Deliveries come in the order a, b in every row, so one expected list fits them all. In the row
  // with a single reload after ui_ready, a1 and a2 come with the first ui_ready, the reload makes
  // b wait in the queue, and the second ui_ready answers b alone. A repeated ui_ready must answer
  // nothing new.
  const std::vector<std::vector<Step>> orderings = {
      {deliver_a, deliver_b, ui_ready},
      {deliver_a, ui_ready, deliver_b},
      {ui_ready, deliver_a, deliver_b},
      {deliver_a, take_initial, deliver_b, ui_ready},
      {take_initial, deliver_a, ui_ready, deliver_b},
      {deliver_a, ui_ready, ui_ready, deliver_b, ui_ready},
      {deliver_a, ui_ready, reload, deliver_b, ui_ready},
      {reload, deliver_a, ui_ready, reload, reload, deliver_b, ui_ready},
  };
  for (const auto& steps : orderings) {
    std::string trace;
    // The trace shows the steps as their numbers in the enum, so a failure tells which ordering
    // broke: "0 2 1 " is deliver_a, ui_ready, deliver_b.
    for (Step step : steps) trace += std::to_string(static_cast<int>(step)) + " ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(run_steps(steps), (Paths{"/a1.png", "/a2.png", "/b.png"}));
  }
}

TEST(OpenPaths, AQueueAndAReadyPageRacingOnTwoThreadsLoseAndRepeatNothing) {
  // Without one lock around "is it ready, else queue", a path queued just after ui_ready took the
  // queue would wait forever. Many windows, each getting ready while its paths arrive one by one.
  constexpr int windows = 2000;
  constexpr int paths_each = 20;
  WindowsState state;
  // Needs no lock: the sender alone writes to it, and the test reads it after the join.
  std::vector<Paths> sent_as_events(windows);
  // Starts below the first index, so that the loop below waits for the sender even at window 0.
  std::atomic<int> sending_to{-1};
  std::thread sender([&] {
    for (int w = 0; w < windows; ++w) {
      // Stored before the window's paths are delivered, which releases the other thread to call
      // page_ready while the 20 paths are still arriving. Storing it afterwards would leave no
      // race to test.
      sending_to.store(w);
      for (int i = 0; i < paths_each; ++i) {
        Paths one{std::to_string(i)};
        // True means the page is ready and the caller must send the path itself; false means the
        // path was queued. Recording just the true answers stands in for sending events.
        if (state.ready_else_queue(std::to_string(w), one)) sent_as_events[w].push_back(one.front());
      }
    }
  });
  std::vector<Paths> answered(windows);
  for (int w = 0; w < windows; ++w) {
    while (sending_to.load() < w) std::this_thread::yield();
    answered[w] = state.page_ready(std::to_string(w));
  }
  sender.join();
  Paths expected;
  for (int i = 0; i < paths_each; ++i) expected.push_back(std::to_string(i));
  for (int w = 0; w < windows; ++w) {
    SCOPED_TRACE(w);
    // Whatever was queued must have gone out with page_ready. A path left here is one that slipped
    // in after the queue was emptied and would never be seen.
    EXPECT_EQ(state.take(std::to_string(w)), Paths{});
    // Queued paths must all be older than sent ones, so joining the two lists has to give 0 to 19
    // in order. If the page got ready after seven paths, the answer holds 0 to 6 and the events 7
    // to 19.
    Paths all = answered[w];
    all.insert(all.end(), sent_as_events[w].begin(), sent_as_events[w].end());
    ASSERT_EQ(all, expected);
  }
}

TEST(OpenPaths, BeforeAnyPageIsReadyPathsWaitForMainAfterwardsTheyOpenAWindow) {
  FakeWindowHost host;
  WindowsState state;
  // There is no window yet and no page has been ready, so the path is kept under "main" and no
  // window is opened for it.
  open_paths_in_focused(host, state, {"/early.png"});
  EXPECT_TRUE(host.windows.empty());
  EXPECT_EQ(state.take("main"), Paths{"/early.png"});

  (void)state.page_ready("main");
  // A page has been ready by now but the host has no window to choose, so this time a new one
  // opens. Its path waits in the queue for the page and is not sent as an event.
  open_paths_in_focused(host, state, {"/late.png"});
  ASSERT_TRUE(host.windows.contains("w1"));
  EXPECT_EQ(state.page_ready("w1"), Paths{"/late.png"});
  EXPECT_TRUE(host.emitted().empty());
}

TEST(OpenPaths, TheChosenWindowIsBroughtForward) {
  FakeWindowHost host;
  WindowsState state;
  host.windows["main"];
  (void)state.page_ready("main");
  open_paths_in_focused(host, state, {"/a.png"});
  EXPECT_EQ(host.emitted(), (std::vector<Emitted>{{"main", "open-paths", R"({"paths":["/a.png"]})"}}));
  // The order of the three requests is part of what is checked, not just their presence.
  EXPECT_EQ(host.requests, (decltype(host.requests){{"main", WindowRequest::unminimize},
                                                    {"main", WindowRequest::show},
                                                    {"main", WindowRequest::focus}}));
}

TEST(SecondLaunch, WithoutPathsItOnlyBringsTheFocusedWindowForward) {
  FakeWindowHost host;
  WindowsState state;
  host.windows["main"];
  host.windows["w1"].focused = true;
  open_second_launch(host, state, {});
  EXPECT_EQ(host.requests.size(), 3u);
  EXPECT_EQ(host.requests.front().first, "w1");
  EXPECT_TRUE(host.emitted().empty());
  EXPECT_EQ(state.take("w1"), Paths{});

  open_second_launch(host, state, {"/x.png"});
  // The page of w1 has not reported ready, so the path is found in its queue and not among the
  // events.
  EXPECT_EQ(state.take("w1"), Paths{"/x.png"});
}

// --- the focused document window ----------------------------------------------------------------

TEST(FocusedWindow, FallsBackFromTheFocusedOneToTheLastFocusedToMainToAnyDocumentWindow) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, bool>> windows;  // label, focused
    std::optional<std::string> last_focused;
    std::optional<std::string> expected;
  };
  // The rows go down the fallbacks one at a time. Labels such as "rec-bar" and "rec-draw" are
  // passed over even when focused, and a remembered label counts only while its window exists:
  // "w5" is gone, so "main" is chosen.
  const Case cases[] = {
      {"the focused document window", {{"main", false}, {"w1", true}}, "main", "w1"},
      {"a focused recording window does not count", {{"rec-bar", true}, {"w2", false}, {"main", false}}, "w2",
       "w2"},
      {"a last focused window that is gone", {{"rec-bar", true}, {"main", false}}, "w5", "main"},
      {"without main, any document window", {{"rec-bar", true}, {"w3", false}}, std::nullopt, "w3"},
      {"only recording windows", {{"rec-bar", true}, {"rec-draw", false}}, std::nullopt, std::nullopt},
      {"no window at all", {}, "main", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindowHost host;
    WindowsState state;
    for (const auto& [label, focused] : c.windows) host.windows[label].focused = focused;
    if (c.last_focused) state.set_last_focused(*c.last_focused);
    EXPECT_EQ(focused_window(host, state), c.expected);
  }
}

TEST(FocusedWindow, AWindowWhoseFocusCannotBeToldIsPassedOver) {
  FakeWindowHost host;
  WindowsState state;
  host.windows["main"];
  host.windows["w1"].focused = true;
  // Still marked as focused, but the host cannot answer for it. The search has to go on to w2 and
  // not stop at the failure.
  host.windows["w1"].unanswerable = true;
  host.windows["w2"].focused = true;
  EXPECT_EQ(focused_window(host, state), "w2");
}

// --- quitting ------------------------------------------------------------------------------------

TEST(QuitGuard, HoldsAnExitWhileDocumentsAreUnsavedAndAsksTheFocusedWindow) {
  constexpr std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::uint32_t>> counts;
    bool confirmed;
    bool has_window;
    bool held;
    std::string payload;  // of "quit-requested", empty when none is sent
  };
  // The counts of all windows are added up, 2 and 1 giving 3, and a new count for a label replaces
  // its old one, so 2 followed by 0 leaves nothing unsaved. With no window to ask, the exit is
  // held all the same, without an event. A sum too large for 32 bits stays at the largest value,
  // 4294967295.
  const Case cases[] = {
      {"nothing unsaved", {}, false, true, false, ""},
      {"two windows with unsaved documents", {{"main", 2}, {"w1", 1}}, false, true, true, R"({"unsaved":3})"},
      {"a count back at zero", {{"main", 2}, {"main", 0}}, false, true, false, ""},
      {"the user confirmed", {{"main", 2}}, true, true, false, ""},
      {"no window to ask", {{"main", 2}}, false, false, true, ""},
      // 2^32 - 1 + 1 wraps to 0 in 32 bits, which would let the program quit.
      {"counts whose sum wraps", {{"main", most}, {"w1", 1}}, false, true, true, R"({"unsaved":4294967295})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindowHost host;
    WindowsState state;
    if (c.has_window) host.windows["w1"].focused = true;
    for (const auto& [label, count] : c.counts) state.set_dirty(label, count);
    if (c.confirmed) state.confirm_quit();
    EXPECT_EQ(hold_exit(host, state), c.held);
    if (c.payload.empty()) {
      EXPECT_TRUE(host.emitted().empty());
      EXPECT_TRUE(host.requests.empty());
    } else {
      EXPECT_EQ(host.emitted(), (std::vector<Emitted>{{"w1", "quit-requested", c.payload}}));
      // The window that is asked is also brought forward, which takes three requests.
      EXPECT_EQ(host.requests.size(), 3u);
    }
  }
}

TEST(QuitGuard, ADestroyedWindowNoLongerHoldsTheExit) {
  auto host = std::make_shared<FakeWindowHost>();
  auto state = std::make_shared<WindowsState>();
  host->windows["main"];
  // The count belongs to w1, which the host does not list. It holds the exit until the destroyed
  // event removes it.
  state->set_dirty("w1", 4);
  EXPECT_TRUE(hold_exit(*host, *state));
  on_window_event(host, state, {"w1", lv_shell::WindowEventKind::destroyed});
  EXPECT_FALSE(hold_exit(*host, *state));
}

// --- frames --------------------------------------------------------------------------------------

TEST(WindowFrames, RejectsFramesThatAreNotFiniteOrTooSmall) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    FrameRequest request;
    bool valid;
  };
  // The smallest size allowed is 100 by 100, inclusive: 100 passes while 99 and 99.9 do not.
  // Coordinates may be negative or left out. NaN needs cases of its own because every ordering
  // comparison with it is false, so a test for "less than 100" would let it through.
  const Case cases[] = {
      {{std::nullopt, std::nullopt, 800, 500}, true},
      {{10.0, -20.0, 100, 100}, true},
      {{std::nullopt, std::nullopt, 99, 500}, false},
      {{std::nullopt, std::nullopt, 800, 99.9}, false},
      {{nan, std::nullopt, 800, 500}, false},
      {{std::nullopt, inf, 800, 500}, false},
      {{std::nullopt, std::nullopt, inf, 500}, false},
      {{std::nullopt, std::nullopt, 800, nan}, false},
  };
  for (const Case& c : cases) {
    auto checked = check_frame(c.request);
    EXPECT_EQ(checked.has_value(), c.valid) << c.request.width << "x" << c.request.height;
    if (!checked) {
      EXPECT_EQ(checked.error(), CmdError::invalid("invalid window frame"));
    }
  }
}

TEST(WindowFrames, ATopEdgeAboveTheWorkAreaMovesDownAndKeepsTheBottomEdge) {
  struct Case {
    std::optional<double> y;
    double height;
    std::optional<double> top;
    std::optional<double> y_after;
    double height_after;
  };
  // With y 15, height 600 and top 25, the top edge moves down by 10 and the height shrinks to 590,
  // so the bottom edge stays at 615. With y 5 and height 105 the same move would leave 85, below
  // the smallest height, so 100 is kept and the bottom edge goes from 110 to 125. Without a y or a
  // known top nothing changes.
  const Case cases[] = {
      {15, 600, 25, 25, 590},
      {5, 105, 25, 25, 100},
      {25, 600, 25, 25, 600},
      {40, 600, 25, 40, 600},
      {-100, 600, std::nullopt, -100, 600},
      {std::nullopt, 600, 25, std::nullopt, 600},
  };
  for (const Case& c : cases) {
    FrameRequest kept = keep_below_top({1.0, c.y, 800, c.height}, c.top);
    EXPECT_EQ(kept.y, c.y_after);
    EXPECT_EQ(kept.height, c.height_after);
    EXPECT_EQ(kept.x, 1.0);
    EXPECT_EQ(kept.width, 800);
  }
}

class Frames : public ::testing::Test {
 protected:
  // Position, size and monitor are in pixels at scale 2, so the logical values in the tests are
  // half of these: the window is at 100, 150 and the work area starts at 25.
  Frames() {
    FakeWindow& window = host.windows["main"];
    window.scale = 2.0;
    window.position = {200, 300};
    window.size = {1600, 1200};
    window.monitor = screen(0, 0, 3200, 2000, 50, 2.0);
  }
  FakeWindow& main() { return host.windows["main"]; }

  FakeWindowHost host;
  WindowsState state;
};

TEST_F(Frames, TheFrameIsInLogicalPointsWithTheWorkAreaTop) {
  EXPECT_EQ(window_frame(host, "main"), (WindowFrame{100, 150, 800, 600, 25}));
  // Without a monitor there is no work area top to tell. The frame is still answered, and its JSON
  // leaves that key out instead of writing null.
  main().monitor.reset();
  EXPECT_EQ(window_frame(host, "main"), (WindowFrame{100, 150, 800, 600, std::nullopt}));
  EXPECT_EQ(to_json(WindowFrame{100, 150.5, 800, 600, std::nullopt}).dump(),
            R"({"x":100.0,"y":150.5,"width":800.0,"height":600.0})");
  main().unanswerable = true;
  EXPECT_EQ(window_frame(host, "main").error(), (CmdError{ErrorCode::io, "window main is gone"}));
}

TEST_F(Frames, SettingAFrameMovesOnlyWhenACoordinateIsGiven) {
  // The request is in logical points: 900 by 700 at scale 2 becomes 1800 by 1400 pixels.
  ASSERT_TRUE(set_window_frame(host, "main", {std::nullopt, std::nullopt, 900, 700}));
  EXPECT_EQ(main().position, (lv_shell::PixelPoint{200, 300}));
  EXPECT_EQ(main().size, (lv_shell::PixelSize{1800, 1400}));

  // The coordinate that was left out keeps its present value, so y stays at 300 pixels while x
  // becomes 80.
  ASSERT_TRUE(set_window_frame(host, "main", {40.0, std::nullopt, 900, 700}));
  EXPECT_EQ(main().position, (lv_shell::PixelPoint{80, 300}));

  // The requested y of 15 lies above the work area top of 25. The frame moves down by 10 and loses
  // 10 in height, so y is 25 points or 50 pixels, and the height is 590 points or 1180 pixels.
  ASSERT_TRUE(set_window_frame(host, "main", {std::nullopt, 15.0, 900, 600}));
  EXPECT_EQ(main().position, (lv_shell::PixelPoint{80, 50}));
  EXPECT_EQ(main().size, (lv_shell::PixelSize{1800, 1180}));

  const lv_shell::PixelPoint before = main().position;
  // The frame is checked before anything is applied, so a refused request leaves the window where
  // it was.
  EXPECT_EQ(set_window_frame(host, "main", {std::nan(""), 15.0, 900, 600}).error().code, ErrorCode::invalid);
  EXPECT_EQ(main().position, before);
}

TEST_F(Frames, FillingTwiceRestoresTheFrameEvenAfterAMove) {
  EXPECT_EQ(toggle_fill_screen(host, state, "main"), true);
  EXPECT_EQ(main().position, (lv_shell::PixelPoint{0, 50}));
  EXPECT_EQ(main().size, (lv_shell::PixelSize{3200, 1950}));
  main().position = {700, 700};  // moved while filled
  // What comes back is the frame remembered when the window was filled, not the place it was moved
  // to. Restoring also uses that frame up, so the toggle after this one fills again.
  EXPECT_EQ(toggle_fill_screen(host, state, "main"), false);
  EXPECT_EQ(main().position, (lv_shell::PixelPoint{200, 300}));
  EXPECT_EQ(main().size, (lv_shell::PixelSize{1600, 1200}));
  EXPECT_EQ(toggle_fill_screen(host, state, "main"), true);
}

TEST_F(Frames, FillingWithoutAScreenOrAMoveLeavesTheWindowUnfilled) {
  main().monitor.reset();
  EXPECT_EQ(toggle_fill_screen(host, state, "main").error(), (CmdError{ErrorCode::io, "no screen"}));
  main().monitor = screen(0, 0, 3200, 2000, 50, 2.0);
  main().immovable = true;
  // The frame to restore must not be remembered once the move has failed. If it were, the next
  // toggle would "restore" a window that was never filled.
  EXPECT_EQ(toggle_fill_screen(host, state, "main").error(), (CmdError{ErrorCode::io, "the window manager refused"}));
  main().immovable = false;
  // Neither failure left a frame behind to "restore": the next toggle fills.
  EXPECT_EQ(toggle_fill_screen(host, state, "main"), true);
}

TEST_F(Frames, FullScreenTogglesAndFadingFollowsThePage) {
  EXPECT_EQ(toggle_full_screen(host, "main"), true);
  EXPECT_TRUE(main().full_screen);
  EXPECT_EQ(toggle_full_screen(host, "main"), false);
  EXPECT_FALSE(main().full_screen);
  set_drag_faded(host, "main", true);
  EXPECT_TRUE(main().faded);
  set_drag_faded(host, "gone", true);  // nothing to fade, nothing to report
  set_drag_faded(host, "main", false);
  EXPECT_FALSE(main().faded);
}

// --- window events -------------------------------------------------------------------------------

class WindowEvents : public ::testing::Test {
 protected:
  WindowEvents() {
    // Two screens side by side that meet at x 1600, so an 800 wide window at x 1500 reaches from
    // 1500 to 2300 and lies on both.
    host->screens = {screen(0, 0, 1600, 1000), screen(1600, 0, 1600, 1000)};
    FakeWindow& window = host->windows["main"];
    window.position = {100, 100};
    window.size = {800, 600};
    window.monitor = host->screens[0];
  }
  // Timers still pending are dropped with the test, so none of them is left holding on to the host
  // or the state.
  ~WindowEvents() override { host->forget_timers(); }
  void event(const std::string& label, lv_shell::WindowEventKind kind, bool full_screen = false) {
    on_window_event(host, state, {label, kind, full_screen});
  }
  void move_main_to(lv_shell::PixelPoint position, const lv_shell::Monitor& monitor) {
    // The position and the monitor are set before the event, so that the handler already finds the
    // window in its new place when it asks the host.
    host->windows["main"].position = position;
    host->windows["main"].monitor = monitor;
    event("main", lv_shell::WindowEventKind::moved);
  }

  std::shared_ptr<FakeWindowHost> host = std::make_shared<FakeWindowHost>();
  std::shared_ptr<WindowsState> state = std::make_shared<WindowsState>();
};

TEST_F(WindowEvents, ADragWithinOneScreenSettlesWithoutANudge) {
  move_main_to({150, 100}, host->screens[0]);
  move_main_to({200, 120}, host->screens[0]);
  EXPECT_TRUE(state->is_dragging("main"));
  // Each move starts a settling timer of its own, and none is cancelled. A timer that fires finds
  // out whether a later move has come and ends the drag only if none has.
  EXPECT_EQ(host->timer_delays(), (std::vector<std::chrono::milliseconds>{settle_delay, settle_delay}));
  host->run_first_timer();  // the first move's: a later move came, so the drag goes on
  EXPECT_TRUE(state->is_dragging("main"));
  host->run_timers();
  EXPECT_FALSE(state->is_dragging("main"));
  EXPECT_TRUE(host->timer_delays().empty());
  EXPECT_TRUE(host->sizes_asked.empty());
}

TEST_F(WindowEvents, ADragOntoAnotherScreenNudgesTheSizeOnceItSettles) {
  move_main_to({1500, 100}, host->screens[0]);  // straddles both screens
  move_main_to({1700, 100}, host->screens[1]);
  host->run_timers();  // the first settling sees a later move and does nothing
  // Settling on a different screen does not change the size at once but starts a second timer, so
  // the timers have to be run once more before a size is asked for.
  EXPECT_EQ(host->timer_delays(), std::vector<std::chrono::milliseconds>{nudge_delay});
  host->run_timers();
  // The nudge asks for a width one point larger and then for the old one, 801 and then 800, so the
  // window ends at the size it had.
  EXPECT_EQ(host->sizes_asked,
            (decltype(host->sizes_asked){{"main", 801.0, 600.0}, {"main", 800.0, 600.0}}));
  // At rest on its new screen, a drag within it nudges nothing.
  host->sizes_asked.clear();
  move_main_to({1800, 100}, host->screens[1]);
  host->run_timers();
  EXPECT_TRUE(host->sizes_asked.empty());
}

TEST_F(WindowEvents, FocusScaleAndFullScreenOfDocumentWindowsOnly) {
  event("rec-bar", lv_shell::WindowEventKind::focused);
  EXPECT_EQ(state->last_focused(), std::nullopt);
  event("main", lv_shell::WindowEventKind::focused);
  EXPECT_EQ(state->last_focused(), "main");

  event("main", lv_shell::WindowEventKind::full_screen_changed, true);
  event("main", lv_shell::WindowEventKind::full_screen_changed, false);
  // No event comes from this one: the list below holds just the two changes of "main".
  event("rec-bar", lv_shell::WindowEventKind::full_screen_changed, true);
  EXPECT_EQ(host->emitted(), (std::vector<Emitted>{{"main", "fullscreen-changed", "true"},
                                                   {"main", "fullscreen-changed", "false"}}));

  event("rec-bar", lv_shell::WindowEventKind::scale_changed);
  event("rec-bar", lv_shell::WindowEventKind::moved);
  EXPECT_TRUE(host->timer_delays().empty());
  // A change of scale goes straight to the nudge timer, with no settling before it, since it is
  // not part of a drag.
  event("main", lv_shell::WindowEventKind::scale_changed);
  EXPECT_EQ(host->timer_delays(), std::vector<std::chrono::milliseconds>{nudge_delay});
}

TEST_F(WindowEvents, ADestroyedWindowLeavesNothingBehind) {
  state->queue("main", {"/a.png"});
  state->set_dirty("main", 2);
  event("main", lv_shell::WindowEventKind::focused);
  // Leaves a settling timer pending on purpose, so that it fires after the window is gone.
  move_main_to({1700, 100}, host->screens[1]);
  // The window leaves the host before its destroyed event comes, so the clean-up has to work from
  // the label and cannot ask the window anything.
  host->windows.erase("main");
  event("main", lv_shell::WindowEventKind::destroyed);
  EXPECT_EQ(state->take("main"), Paths{});
  EXPECT_EQ(state->unsaved(), 0u);
  EXPECT_EQ(state->last_focused(), std::nullopt);
  EXPECT_FALSE(state->is_dragging("main"));
  host->run_timers();  // the pending settling finds nothing to do
  EXPECT_TRUE(host->sizes_asked.empty());
  EXPECT_EQ(focused_window(*host, *state), std::nullopt);
}

// --- the commands as the front end calls them -----------------------------------------------------

class WindowCommands : public testing::FrontEndCalls {};

// Replies are compared as exact text, so the order of keys and the number format count: 10.0 is
// not the same as 10.
Reply json_reply(std::string text) { return {Reply::Kind::json, std::move(text)}; }

TEST_F(WindowCommands, PathsAndReadinessGoByTheCallingWindow) {
  windows_state->queue("main", {"/launch.png"});
  // The call from w1 must neither see nor use up the path queued for "main", which the next call
  // still receives.
  EXPECT_EQ(call("take_initial_paths", "{}", "w1"), json_reply("[]"));
  EXPECT_EQ(call("take_initial_paths", "{}"), json_reply(R"(["/launch.png"])"));
  // The path was already handed out by take_initial_paths, so ui_ready has nothing left to answer.
  EXPECT_EQ(call("ui_ready", "{}"), json_reply("[]"));
  EXPECT_TRUE(windows_state->ui_seen());

  EXPECT_EQ(call("new_window", R"({"paths":["/n1.png","/n2.png"]})"), json_reply(R"("w1")"));
  EXPECT_TRUE(fake_windows->exists("w1"));
  EXPECT_EQ(call("ui_ready", "{}", "w1"), json_reply(R"(["/n1.png","/n2.png"])"));

  fake_windows->refused_labels = {"w2"};
  EXPECT_EQ(call("new_window", R"({"paths":[]})"),
            (Reply{Reply::Kind::command_error,
                   R"({"code":"io","message":"could not open a window: the application is exiting"})"}));
}

TEST_F(WindowCommands, FrameCommandsAnswerTheFrontEnd) {
  fake_windows->windows["main"].position = {10, 20};
  // The window has no monitor here, so the reply carries no work area top. Its pixels and points
  // are equal, which puts the scale at 1.
  EXPECT_EQ(call("window_frame", "{}"), json_reply(R"({"x":10.0,"y":20.0,"width":1280.0,"height":800.0})"));
  EXPECT_EQ(call("set_window_frame", R"({"width":99,"height":500})"),
            (Reply{Reply::Kind::command_error, R"({"code":"invalid","message":"invalid window frame"})"}));
  // A null coordinate is accepted and counts as one that was left out, just like the missing y.
  EXPECT_EQ(call("set_window_frame", R"({"x":null,"width":900,"height":500})"), json_reply("null"));
  EXPECT_EQ(fake_windows->windows["main"].size, (lv_shell::PixelSize{900, 500}));
  EXPECT_EQ(call("toggle_full_screen", "{}"), json_reply("true"));
  EXPECT_EQ(call("toggle_fill_screen", "{}"),
            (Reply{Reply::Kind::command_error, R"({"code":"io","message":"no screen"})"}));
  // The window acted on is the one that calls, so a call from the unknown label w9 fails with that
  // label in its message.
  EXPECT_EQ(call("center_window", "{}", "w9"),
            (Reply{Reply::Kind::command_error, R"({"code":"io","message":"window w9 is gone"})"}));
  EXPECT_EQ(call("set_drag_faded", R"({"faded":true})"), json_reply("null"));
  EXPECT_TRUE(fake_windows->windows["main"].faded);
}

TEST_F(WindowCommands, ConfirmingTheQuitLetsTheExitThrough) {
  EXPECT_EQ(call("set_window_dirty", R"({"count":3})"), json_reply("null"));
  EXPECT_EQ(windows_state->unsaved(), 3u);
  EXPECT_EQ(call("confirm_quit", "{}"), json_reply("null"));
  // Confirming asks for the exit by itself; the front end makes no second call. The three unsaved
  // documents are still counted, and it is the confirmation alone that lets hold_exit pass.
  EXPECT_EQ(fake_windows->exit_requests, 1);
  EXPECT_TRUE(windows_state->quit_confirmed());
  EXPECT_FALSE(hold_exit(*fake_windows, *windows_state));
}

}  // namespace
}  // namespace lv_app_lib::windows
