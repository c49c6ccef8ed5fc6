#include <gtest/gtest.h>

#include <string>

#include "svg/tree_cost.hpp"

namespace lv_engine::svg {
namespace {

std::string svg_document(const std::string& body) {
  return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>" + body +
         "</svg>";
}

// `levels` groups, each with `fan_out` references to the one before; the root uses the last.
std::string fan_out(int levels, int fan_out) {
  std::string body = "<defs><g id='l0'><rect/></g>";
  for (int level = 1; level <= levels; ++level) {
    body += "<g id='l" + std::to_string(level) + "'>";
    for (int i = 0; i < fan_out; ++i) body += "<use href='#l" + std::to_string(level - 1) + "'/>";
    body += "</g>";
  }
  return body + "</defs><use xlink:href='#l" + std::to_string(levels) + "'/>";
}

TEST(SvgTreeCost, CountsElementsWithReferencesExpanded) {
  struct Case {
    const char* name;
    std::string document;
    std::uint64_t budget;
    std::uint64_t expanded;
  };
  const Case cases[] = {
      {"plain tree", svg_document("<g><rect/><rect/></g><circle/>"), 100, 5},
      // svg, defs, l0 with its rect, l1 with 3 uses of l0 (1 + 3 x (1 + 2) = 10), then the root's use
      // with its copy of l1 (1 + 10).
      {"one level", svg_document(fan_out(1, 3)), 100, 25},
      {"unknown and outside references", svg_document("<use href='#none'/><use xlink:href='other.svg#a'/>"), 100,
       3},
      // The cycle is followed once: svg, g, use, then g and use again.
      {"cycle", svg_document("<g id='a'><use href='#a'/></g>"), 100, 5},
      {"exactly the budget", svg_document("<g><rect/><rect/></g><circle/>"), 5, 5},
      {"one past the budget stops the count", svg_document(fan_out(10, 10)), 1000, 1001},
      // Each reference nests the walk two levels (the <use> and its target), which it follows no deeper
      // than 256: a fan-out hidden at the end of a longer chain is not missed.
      {"references nested past the walk's depth", svg_document(fan_out(200, 1)), 1'000'000, 1'000'001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tree_cost(c.document, c.budget).expanded_elements, c.expanded);
  }
}

TEST(SvgTreeCost, LayerDepthIsOnlyMeasuredWithinTheBudget) {
  const std::string layers = svg_document("<g opacity='.5'><g opacity='.5'><rect/></g></g>");
  EXPECT_EQ(tree_cost(layers, 100).layer_depth, 2);
  EXPECT_EQ(tree_cost(layers, 3).layer_depth, 0);
  EXPECT_EQ(tree_cost("<svg", 100).expanded_elements, 0u);
}

}  // namespace
}  // namespace lv_engine::svg
