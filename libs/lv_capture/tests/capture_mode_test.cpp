/*
 * Checks that mode names survive the round trip through text, that near misses are refused, and
 * that both permission queries report that none is needed.
 */
#include "lv_capture/capture_mode.hpp"

#include <gtest/gtest.h>

namespace lv_capture {
namespace {

TEST(CaptureMode, NamesReadBackExactly) {
  for (CaptureMode mode : {CaptureMode::screen, CaptureMode::window, CaptureMode::region}) {
    EXPECT_EQ(capture_mode_named(name(mode)), mode) << name(mode);
  }
  EXPECT_EQ(name(CaptureMode::window), "window");
  // Each differs slightly from a real name, by case, an extra letter or a trailing space, or is
  // empty, so loose matching would show.
  for (std::string_view wrong : {"Window", "", "windows", "screen "}) {
    EXPECT_EQ(capture_mode_named(wrong), std::nullopt) << wrong;
  }
}

TEST(Permission, NeverNeededOnX11) {
  EXPECT_EQ(name(permission()), "notNeeded");
  EXPECT_EQ(name(request_permission()), "notNeeded");
  EXPECT_EQ(name(Permission::granted), "granted");
  EXPECT_EQ(name(Permission::denied), "denied");
}

}  // namespace
}  // namespace lv_capture
