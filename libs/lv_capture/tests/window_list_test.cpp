// The window list's filters over raw window-system records: what is visible, what is large enough,
// what belongs to the program itself, and one window by id.

#include "lv_capture/window_list.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lv_capture {
namespace {

constexpr std::uint32_t kOwnPid = 500;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class TableSource final : public WindowSource {
 public:
  explicit TableSource(std::vector<RawWindow> rows) : rows_(std::move(rows)) {}
  std::vector<RawWindow> on_screen() override { return rows_; }
  std::optional<RawWindow> by_id(std::uint64_t id) override {
    for (const RawWindow& r : rows_) {
      if (r.id == id) return r;
    }
    return std::nullopt;
  }

 private:
  std::vector<RawWindow> rows_;
};

RawWindow row(std::uint64_t id, std::optional<std::uint32_t> pid, double w, double h) {
  return {id, pid, "App", "Title", std::nullopt, 10, 20, w, h};
}

struct FilterCase {
  const char* what;
  RawWindow raw;
  bool in_list_with_own, in_list, by_id;
};

TEST(WindowList, FiltersEachRecordAsTheTableSays) {
  RawWindow transparent = row(3, 7, 300, 200);
  transparent.alpha = 0;
  RawWindow negative = row(4, 7, 300, 200);
  negative.alpha = -0.5;
  RawWindow faint = row(5, 7, 300, 200);
  faint.alpha = 0.01;
  RawWindow nan_alpha = row(6, 7, 300, 200);
  nan_alpha.alpha = kNaN;
  RawWindow panel = row(8, 7, 1280, 30);
  panel.ordinary = false;
  RawWindow desktop = row(9, 7, 1280, 800);
  desktop.ordinary = false;
  const FilterCase cases[] = {
      {"an ordinary window", row(1, 7, 300, 200), true, true, true},
      {"40 x 40 exactly", row(2, 7, 40, 40), true, true, true},
      {"40 x 39", row(10, 7, 40, 39), false, false, true},
      {"39 x 40", row(11, 7, 39, 40), false, false, true},
      {"not-a-number width", row(12, 7, kNaN, 100), false, false, true},
      {"alpha 0", transparent, false, false, false},
      {"negative alpha", negative, false, false, false},
      {"barely visible", faint, true, true, true},
      {"not-a-number alpha", nan_alpha, false, false, false},
      {"not an application window", panel, false, false, false},
      {"the desktop", desktop, false, false, false},
      {"the program's own", row(13, kOwnPid, 300, 200), true, false, true},
      {"no pid counts as another's", row(14, std::nullopt, 300, 200), true, true, true},
  };
  for (const FilterCase& c : cases) {
    TableSource source({c.raw});
    EXPECT_EQ(list_with_own(source).size(), c.in_list_with_own ? 1u : 0u) << c.what;
    EXPECT_EQ(list(source, kOwnPid).size(), c.in_list ? 1u : 0u) << c.what;
    EXPECT_EQ(window(source, c.raw.id).has_value(), c.by_id) << c.what;
  }
}

TEST(WindowList, KeepsTheOrderAndConvertsEveryField) {
  RawWindow unnamed{21, std::nullopt, "", "", 1.0, -5.5, 7.25, 800, 600};
  TableSource source({row(20, 9, 100, 100), row(22, 9, 10, 10), unnamed, row(23, kOwnPid, 50, 50)});
  const std::vector<WindowInfo> expected{{20, 9, "App", "Title", 10, 20, 100, 100},
                                         {21, 0, "", "", -5.5, 7.25, 800, 600},
                                         {23, kOwnPid, "App", "Title", 10, 20, 50, 50}};
  EXPECT_EQ(list_with_own(source), expected);
  EXPECT_EQ(list(source, kOwnPid), std::vector<WindowInfo>(expected.begin(), expected.begin() + 2));
}

TEST(WindowList, OneWindowByIdIsNoneWhenItIsGoneOrAnotherAnswers) {
  TableSource source({row(30, 9, 100, 100)});
  EXPECT_EQ(window(source, 31), std::nullopt);
  EXPECT_EQ(window(source, 30), (WindowInfo{30, 9, "App", "Title", 10, 20, 100, 100}));

  // A source that hands back some other window must not pass it off as the one asked for.
  class Liar final : public WindowSource {
   public:
    std::vector<RawWindow> on_screen() override { return {}; }
    std::optional<RawWindow> by_id(std::uint64_t) override { return row(99, 9, 100, 100); }
  } liar;
  EXPECT_EQ(window(liar, 30), std::nullopt);
}

TEST(WindowList, AnEmptySourceListsNothing) {
  TableSource source({});
  EXPECT_TRUE(list_with_own(source).empty());
  EXPECT_TRUE(list(source, kOwnPid).empty());
}

}  // namespace
}  // namespace lv_capture
