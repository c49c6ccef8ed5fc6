// The pickers without a display: labels, the page's rectangle on the desktop, the monitor a window
// belongs to, the pointer loop's events and Escape.

#include "lv_record/pick.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace lv_record {
namespace {

// Two monitors side by side: a scale-1 one, and a scale-2 one whose overlay starts at 1440 physical
// pixels, which is 720 of its own CSS pixels.
const std::vector<PhysRect> kPair = {{0, 0, 1440, 900, 1}, {1440, 0, 2880, 1800, 2}};

// Keeps what the tracker reports, in order within each list; the order between a hover and a
// pointer event is not kept. A pointer entry without a position means the pointer left that
// overlay.
struct Recorded : PickEvents {
  std::vector<std::size_t> hovers;
  std::vector<std::pair<std::size_t, std::optional<PointerAt>>> pointers;
  void hover(std::size_t monitor) override { hovers.push_back(monitor); }
  void pointer(std::size_t overlay, std::optional<PointerAt> at) override { pointers.emplace_back(overlay, at); }
};

// The whole rest after the prefix has to be a number that fits the index type. One leading plus is
// accepted, while a second plus, a minus, trailing letters or no digits at all give no index.
TEST(PickLabel, ReadsTheIndexOnlyFromAWellFormedLabel) {
  struct Case {
    const char* label;
    std::optional<std::size_t> index;
  } cases[] = {
      {"rec-screen-0", 0},         {"rec-screen-12", 12}, {"rec-screen-+3", 3}, {"rec-screen-", {}},
      {"rec-screen-+", {}},        {"rec-screen-a", {}},  {"rec-screen-1a", {}}, {"rec-screen--1", {}},
      {"rec-region-1", {}},        {"rec-scree", {}},     {"rec-screen-++1", {}},
      {"rec-screen-99999999999999999999999", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(overlay_index(c.label, screen_prefix), c.index) << c.label;
}

TEST(PickRegion, PlacesThePageRectangleOnTheDesktopAtTheOverlayScale) {
  // The page's numbers are multiplied by the scale and the overlay's origin is added: x is 1440 +
  // 10 * 2 = 1460, y is 0 + 20 * 2 = 40, and the size becomes 200 by 100.
  const PhysRect got = picked_on_desktop({10, 20, 100, 50}, 2, 1440, 0);
  EXPECT_EQ(got, (PhysRect{1460, 40, 200, 100, 2}));
  // Neither rounded nor clamped.
  EXPECT_EQ(picked_on_desktop({-0.25, 0.5, 0.75, 1e6}, 1.5, 0, 0), (PhysRect{-0.375, 0.75, 1.125, 1.5e6, 1.5}));
}

TEST(PickRegion, RefusesAPickBelowTwoPixelsOrOnAnUnlistedMonitor) {
  // Half a CSS pixel at scale 2 is one physical pixel, so the limit of two is checked after
  // scaling.
  const PhysRect tiny = picked_on_desktop({3, 3, 0.5, 0.5}, 2, 1440, 0);
  EXPECT_EQ(tiny.w, 1);
  EXPECT_FALSE(accepted(RegionPick{1, tiny}, 2));
  // One side below the limit is enough for a refusal.
  EXPECT_FALSE(accepted(RegionPick{1, {0, 0, 2, 1.99, 1}}, 2));
  // The second argument is the number of monitors, so with two of them index 2 is already out of
  // range.
  EXPECT_FALSE(accepted(RegionPick{2, {0, 0, 200, 100, 1}}, 2));
  EXPECT_FALSE(accepted(std::nullopt, 2));
  // Exactly two pixels on each side is the smallest pick that passes, and its area comes back
  // unchanged.
  const auto kept = accepted(RegionPick{1, {1460, 40, 2, 2, 2}}, 2);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->area, (PhysRect{1460, 40, 2, 2, 2}));
}

TEST(PickMonitor, TheLargestOverlapWinsAndATieGoesToTheLaterMonitor) {
  const std::vector<PhysRect> equal = {{0, 0, 1000, 1000, 1}, {1000, 0, 1000, 1000, 1}};
  // The window spans 900..1100 and so lies 100 wide on each monitor; the tie goes to index 1.
  // Moved to 850 it is 150 against 50, and index 0 wins.
  EXPECT_EQ(monitor_of(equal, 900, 0, 200, 100), 1u);
  EXPECT_EQ(monitor_of(equal, 850, 0, 200, 100), 0u);
  EXPECT_EQ(monitor_of(equal, 3000, 0, 10, 10), std::nullopt);
  // Touching an edge is no overlap.
  EXPECT_EQ(monitor_of(equal, -10, 0, 10, 10), std::nullopt);
  // Logical frames: the scale-2 monitor spans 720..2160 logical, over the scale-1 one's 0..1440.
  EXPECT_EQ(monitor_of(kPair, 700, 0, 100, 100), 0u);
  // From 1400 to 1500 only 40 lie on the first monitor, which ends at 1440, against the full 100
  // on the second. At 700 it was 100 against 80.
  EXPECT_EQ(monitor_of(kPair, 1400, 0, 100, 100), 1u);
  EXPECT_EQ(monitor_of(kPair, 2100, 0, 100, 100), 1u);
  // A scale of 0 counts as 0.1: the monitor spans ten times its pixels.
  const std::vector<PhysRect> zero = {{0, 0, 100, 100, 0}};
  // 100 pixels / 0.1 = 1000, so a window at 900..910 still lies inside.
  EXPECT_EQ(monitor_of(zero, 900, 900, 10, 10), 0u);
}

TEST(PickTracker, AnnouncesTheHoveredScreenAtOnceAndThenEveryFifteenTicks) {
  PickTracker tracker(kPair, 1, true);
  Recorded events;
  // Neither a pointer without a position nor one outside both monitors counts as a hover.
  tracker.tick(std::nullopt, events);
  tracker.tick(PointerAt{-5, -5}, events);
  EXPECT_TRUE(events.hovers.empty()) << "nothing before the pointer was over a listed monitor";
  tracker.tick(PointerAt{100, 100}, events);
  EXPECT_EQ(events.hovers, std::vector<std::size_t>{0});
  // Fourteen ticks on the same monitor stay silent; the fifteenth, after this loop, repeats the
  // announcement.
  for (int i = 0; i < 14; ++i) tracker.tick(PointerAt{100, 100}, events);
  EXPECT_EQ(events.hovers.size(), 1u);
  tracker.tick(PointerAt{100, 100}, events);
  EXPECT_EQ(events.hovers, (std::vector<std::size_t>{0, 0}));
  // 2000 lies only in the second monitor's logical span, 720..2160. A change of monitor is told on
  // that very tick, without waiting for the fifteenth.
  tracker.tick(PointerAt{2000, 10}, events);
  EXPECT_EQ(events.hovers.back(), 1u);
  // Off every monitor the last one is repeated.
  for (int i = 0; i < 15; ++i) tracker.tick(PointerAt{-100, 5000}, events);
  EXPECT_EQ(events.hovers, (std::vector<std::size_t>{0, 0, 1, 1}));
}

// Six ticks give four events, since a tick that repeats the previous position, or the previous
// absence, adds nothing.
TEST(PickTracker, TellsTheOverlayItLeftBeforeTheOneItEntersAndStaysQuietAtRest) {
  PickTracker tracker(kPair, 1, false);
  Recorded events;
  tracker.tick(PointerAt{100, 50}, events);
  tracker.tick(PointerAt{100, 50}, events);
  // 1460 is past the first monitor's logical end at 1440, so the pointer is on the second overlay
  // alone, at 1460 - 720 = 740 of its own pixels.
  tracker.tick(PointerAt{1460, 40}, events);
  tracker.tick(PointerAt{1460, 40}, events);
  tracker.tick(std::nullopt, events);
  tracker.tick(std::nullopt, events);
  using Event = std::pair<std::size_t, std::optional<PointerAt>>;
  // The scale-2 overlay's CSS pixels: (1460 - 1440/2 ... ) per its logical frame.
  const std::vector<Event> want = {
      {0, PointerAt{100, 50}}, {0, std::nullopt}, {1, PointerAt{1460 - 720, 40}}, {1, std::nullopt}};
  EXPECT_EQ(events.pointers, want);
}

TEST(PickLoop, TheFirstAnswerCountsAndEscapeEndsThePickWithinATick) {
  PickTracker tracker(kPair, 1, true);
  Recorded events;
  // Atomic because the key callback runs on another thread while the wait looks at this flag.
  std::atomic<bool> cancel{false};
  PickAnswer<std::size_t> answer;
  EXPECT_TRUE(answer.give(1));
  EXPECT_FALSE(answer.give(0)) << "a second overlay's answer is dropped";
  // The answer was given before the wait began, so it is returned although nobody cancels.
  EXPECT_EQ(wait_pick<std::size_t>(answer, cancel, tracker, [] { return PointerAt{1, 1}; }, events), 1u);

  // Keeps the callback it is handed, so that the test can press Escape itself, and counts the
  // releases.
  struct Keys : KeyGrabs {
    std::function<void()> pressed;
    int releases = 0;
    std::expected<void, std::string> grab_escape(std::function<void()> on_press) override {
      pressed = std::move(on_press);
      return {};
    }
    void release_escape() override { ++releases; }
  } keys;
  // Nobody ever answers this one, so only Escape can end the second wait.
  PickAnswer<std::size_t> never;
  auto escape = EscapeKey::hold(keys, cancel, [](const std::string&) { FAIL(); });
  ASSERT_TRUE(escape.registered());
  // Presses from a second thread, since this one is blocked in the wait by then.
  std::thread press([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    keys.pressed();
  });
  const auto from = std::chrono::steady_clock::now();
  EXPECT_EQ(wait_pick<std::size_t>(never, cancel, tracker, [] { return PointerAt{1, 1}; }, events), std::nullopt);
  // Has to be reached on every path, as destroying a thread that was not joined ends the program;
  // the check above is therefore an EXPECT, which does not return.
  press.join();
  // The 50 ms are the delay before the press; three ticks are left for noticing it and for
  // scheduling.
  EXPECT_LT(std::chrono::steady_clock::now() - from, std::chrono::milliseconds(50) + 3 * pick_tick);
  // Releases are counted from here, so the check below concerns only the two explicit calls, of
  // which the second must do nothing.
  const int before = keys.releases;
  escape.release(keys);
  escape.release(keys);
  EXPECT_EQ(keys.releases, before + 1) << "the key is let go once";
}

// A grab can fail when the key is already taken. The pick still gets an EscapeKey, but an
// unregistered one, and the reason reaches the warning callback behind the prefix "Esc while
// picking: ".
TEST(PickLoop, ARefusedEscapeIsWarnedAboutAndNeverReleased) {
  struct Refusing : KeyGrabs {
    int releases = 0;
    std::expected<void, std::string> grab_escape(std::function<void()>) override {
      return std::unexpected(std::string("the shortcut is held by another application"));
    }
    void release_escape() override { ++releases; }
  } keys;
  std::atomic<bool> cancel{false};
  std::string warned;
  auto escape = EscapeKey::hold(keys, cancel, [&](const std::string& text) { warned = text; });
  EXPECT_FALSE(escape.registered());
  EXPECT_EQ(warned, "Esc while picking: the shortcut is held by another application");
  const int before = keys.releases;
  // Nothing was grabbed, so letting go must not reach the key grabber at all.
  escape.release(keys);
  EXPECT_EQ(keys.releases, before);
}

}  // namespace
}  // namespace lv_record
