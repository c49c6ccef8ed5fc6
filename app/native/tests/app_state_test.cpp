/*
 * Checks the application's shared state holders: the two id-numbered stores, launch paths, the
 * single edit slot with its guard, and the cell filled once. The stores differ in what they evict:
 * a lookup protects a listing but not an animation. The edit tests follow one slot from begin
 * through cancel to finish, first by hand and then through guards that release it. The cell tests
 * cover racing first users and an initialiser that throws.
 */
#include "lv_app_lib/app_state.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lv_app_lib {
namespace {

std::shared_ptr<const std::string> text(std::string s) {
  return std::make_shared<const std::string>(std::move(s));
}

TEST(Listings, KeepTheMostRecentlyUsed) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> lookups_after_32;  // made between the 32nd and the 33rd add
    std::uint64_t dropped;
  };
  // After 32 adds the order of use is 1 to 32. Looking up 1 moves it to the end, so the 33rd add
  // drops 2; looking up 1 and 2 leaves 3 as the oldest.
  const Case cases[] = {
      {"no lookups: the first listing goes", {}, 1},
      {"a looked-up listing stays, the next oldest goes", {1}, 2},
      {"a lookup of an id never issued protects nothing", {1, 999, 2}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecentlyUsedStore<std::string> listings(AppState::listings_kept);
    for (int i = 1; i <= 32; ++i)
      EXPECT_EQ(listings.add(text(std::to_string(i))), static_cast<std::uint64_t>(i));
    for (auto id : c.lookups_after_32) listings.get(id);
    EXPECT_EQ(listings.add(text("33")), 33u);
    // These lookups change the order of use too, but no add follows, so they cannot change which
    // listings are held.
    for (std::uint64_t id = 1; id <= 33; ++id) {
      auto held = listings.get(id);
      if (id == c.dropped) {
        EXPECT_EQ(held, nullptr) << id;
      } else {
        ASSERT_NE(held, nullptr) << id;
        EXPECT_EQ(*held, std::to_string(id));
      }
    }
  }
}

TEST(Listings, AShareOutlivesEviction) {
  RecentlyUsedStore<std::string> listings(1);
  auto id = listings.add(text("kept by the reader"));
  // The store drops only its own reference; this shared pointer keeps the string alive after the
  // add below evicts it.
  auto share = listings.get(id);
  listings.add(text("newer"));
  EXPECT_EQ(listings.get(id), nullptr);
  EXPECT_EQ(*share, "kept by the reader");
}

TEST(Animations, KeepTheNewestThreeWhateverIsLookedUp) {
  NewestStore<std::string> animations(AppState::animations_kept);
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(animations.add(text(std::to_string(i))), static_cast<std::uint64_t>(i));
  EXPECT_EQ(animations.get(1), nullptr);
  ASSERT_NE(animations.get(2), nullptr);
  EXPECT_EQ(*animations.get(2), "2");
  // 2 was just looked up, yet it goes because it is the oldest by age. Eviction by last use would
  // have dropped 3 instead.
  animations.add(text("5"));
  EXPECT_EQ(animations.get(2), nullptr);
  for (std::uint64_t id : {3, 4, 5}) EXPECT_NE(animations.get(id), nullptr) << id;
}

TEST(AppState, FirstIdsAreOneAndTheSequencesAreSeparate) {
  AppState state(1u << 30);
  // Null values are enough here, since ids are counted without regard to the content.
  EXPECT_EQ(state.add_listing(nullptr), 1u);
  EXPECT_EQ(state.add_listing(nullptr), 2u);
  EXPECT_EQ(state.add_animation(nullptr), 1u);
  // The argument is 2^30 and the limit 2^28, a quarter of it.
  EXPECT_EQ(state.max_pixels, 268'435'456u);
}

TEST(AppState, LaunchPathsAreTakenWhole) {
  AppState state(1u << 30);
  // The repeated "/a" shows that neither order nor duplicates are lost.
  state.set_launch_paths({"/a", "/b", "/a"});
  EXPECT_EQ(state.take_launch_paths(), (std::vector<std::string>{"/a", "/b", "/a"}));
  EXPECT_TRUE(state.take_launch_paths().empty());
}

TEST(EditSlot, OneEditAtATimeAndCancelReachesIt) {
  EditSlot slot;
  slot.cancel();  // nothing runs: no effect
  auto flag = slot.try_begin();
  ASSERT_NE(flag, nullptr);
  // The cancel sent before this edit began must not carry over into its flag.
  EXPECT_FALSE(flag->load());
  EXPECT_EQ(slot.try_begin(), nullptr);
  slot.cancel();
  EXPECT_TRUE(flag->load());
  slot.finish();
  auto next = slot.try_begin();
  ASSERT_NE(next, nullptr);
  EXPECT_FALSE(next->load());
}

TEST(EditGuard, HoldsTheSlotUntilDroppedAndAMoveHandsItOn) {
  EditSlot slot;
  std::optional<EditGuard> held;
  {
    auto first = EditGuard::acquire(slot);
    ASSERT_TRUE(first);
    EXPECT_EQ(EditGuard::acquire(slot).error(), (CmdError{ErrorCode::busy, "another edit is still running"}));
    slot.cancel();
    EXPECT_TRUE(first->cancel_flag().load());
    // The guard moves to a variable that outlives the block, so the slot has to stay taken when
    // `first` is destroyed.
    held.emplace(std::move(*first));
  }  // the moved-from guard lets go of nothing
  EXPECT_FALSE(EditGuard::acquire(slot));
  held.reset();
  auto next = EditGuard::acquire(slot);
  ASSERT_TRUE(next);
  EXPECT_FALSE(next->cancel_flag().load());  // each edit gets a fresh flag
}

TEST(OnceCell, ConcurrentFirstUsersShareOneValue) {
  OnceCell<std::string> cell;
  EXPECT_EQ(cell.get(), nullptr);
  std::atomic<int> built{0};
  std::vector<const std::string*> seen(8);
  {
    // The latch releases all eight threads together, so that their first calls are likely to
    // overlap.
    std::latch go(8);
    // Declared after the latch, the threads are joined before it is destroyed, and before `seen`
    // is read. Each thread writes its own element, so no lock is needed.
    std::vector<std::jthread> users;
    for (int i = 0; i < 8; ++i) {
      users.emplace_back([&, i] {
        go.arrive_and_wait();
        seen[i] = &cell.get_or_init([&] {
          ++built;
          return std::make_shared<std::string>("fonts");
        });
      });
    }
  }
  EXPECT_EQ(built.load(), 1);
  // Comparing addresses proves that all users got the same object, not just equal strings.
  for (auto* value : seen) EXPECT_EQ(value, cell.get());
  EXPECT_FALSE(cell.set(std::make_shared<std::string>("other")));
  EXPECT_EQ(*cell.get(), "fonts");
}

// The exception reaches the caller and does not use up the cell's one filling: a later set still
// succeeds.
TEST(OnceCell, AFailedInitialisationLeavesTheCellEmpty) {
  OnceCell<int> cell;
  EXPECT_THROW(cell.get_or_init([]() -> std::shared_ptr<int> { throw std::runtime_error("no font"); }),
               std::runtime_error);
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_TRUE(cell.set(std::make_shared<int>(3)));
  EXPECT_EQ(*cell.get(), 3);
}

}  // namespace
}  // namespace lv_app_lib
