/*
 * Checks the text that the writer makes for stack.xml. Documents are built in memory and passed to
 * stack_xml, whose result is compared whole for the overall layout and searched for one layer line
 * where only the attributes matter. The escaping of text in attribute values is tested directly on
 * escape.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "lv_ora/writer.hpp"
#include "test_rasters.hpp"

namespace lv_ora {
namespace {

// The picture is one opaque black pixel because stack_xml writes no pixel data; only the name and
// the attributes set by the tests show in the result.
Layer named(std::string name) {
  Layer layer = test::layer_of(test::filled(1, 1, {0, 0, 0, 255}));
  layer.name = std::move(name);
  return layer;
}

TEST(StackXml, TwoLayersTopFirst) {
  Document document{640, 480, {}};
  // Document::layers runs from bottom to top while the XML runs from top to bottom. The layer
  // pushed last, Annotations, therefore comes first and takes the file name data/layer0.png.
  document.layers.push_back(named("Background"));
  document.layers.push_back(named("Annotations"));
  EXPECT_EQ(stack_xml(document),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<image w=\"640\" h=\"480\" version=\"0.0.5\">\n"
            " <stack>\n"
            "  <layer src=\"data/layer0.png\" name=\"Annotations\" x=\"0\" y=\"0\" opacity=\"1\" "
            "visibility=\"visible\" composite-op=\"svg:src-over\"/>\n"
            "  <layer src=\"data/layer1.png\" name=\"Background\" x=\"0\" y=\"0\" opacity=\"1\" "
            "visibility=\"visible\" composite-op=\"svg:src-over\"/>\n"
            " </stack>\n"
            "</image>\n");
}

// An empty stack is still written as an opening and a closing tag on lines of their own, not as a
// self-closing one.
TEST(StackXml, NoLayersLeavesAnEmptyStack) {
  EXPECT_EQ(stack_xml(Document{3, 7, {}}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<image w=\"3\" h=\"7\" version=\"0.0.5\">\n <stack>\n </stack>\n</image>\n");
}

TEST(StackXml, LayerAttributes) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    std::string what;
    // The lowest x or y is spelled -2147483647 - 1 in the table because 2147483648 is no int, and
    // the minus would be applied only afterwards.
    std::int32_t x, y;
    // Finite values are clamped to 0 to 1, and negative zero loses its sign. Values that are not
    // finite become 1, so minus infinity gives 1 where -0.2 gives 0. Small values are written out
    // in full: 1e-5 becomes 0.00001.
    float opacity;
    bool visible;
    Blend blend;
    // When set, it is written in place of the operator for `blend`, escaped like other text:
    // Blend::Screen with a raw op of `a"b` gives `a&quot;b`, not svg:screen.
    std::optional<std::string> raw_op;
    std::string attributes;  // from x to composite-op
  } cases[] = {
      {"placed, hidden, multiply",
       -12,
       34,
       0.5f,
       false,
       Blend::Multiply,
       {},
       R"(x="-12" y="34" opacity="0.5" visibility="hidden" composite-op="svg:multiply")"},
      {"screen",
       0,
       -2147483647 - 1,
       0.3f,
       true,
       Blend::Screen,
       {},
       R"(x="0" y="-2147483648" opacity="0.3" visibility="visible" composite-op="svg:screen")"},
      {"opacity above one",
       0,
       0,
       1.7f,
       true,
       Blend::Normal,
       {},
       R"(x="0" y="0" opacity="1" visibility="visible" composite-op="svg:src-over")"},
      {"negative opacity",
       0,
       0,
       -0.2f,
       true,
       Blend::Normal,
       {},
       R"(x="0" y="0" opacity="0" visibility="visible" composite-op="svg:src-over")"},
      {"negative zero opacity",
       0,
       0,
       -0.0f,
       true,
       Blend::Normal,
       {},
       R"(x="0" y="0" opacity="0" visibility="visible" composite-op="svg:src-over")"},
      {"NaN opacity",
       0,
       0,
       kNaN,
       true,
       Blend::Normal,
       {},
       R"(x="0" y="0" opacity="1" visibility="visible" composite-op="svg:src-over")"},
      {"infinite opacity",
       0,
       0,
       -kInf,
       true,
       Blend::Normal,
       {},
       R"(x="0" y="0" opacity="1" visibility="visible" composite-op="svg:src-over")"},
      {"quarter",
       0,
       0,
       0.25f,
       true,
       Blend::Normal,
       {},
       R"(x="0" y="0" opacity="0.25" visibility="visible" composite-op="svg:src-over")"},
      {"tiny opacity has no exponent",
       0,
       0,
       1e-5f,
       true,
       Blend::Normal,
       {},
       R"(x="0" y="0" opacity="0.00001" visibility="visible" composite-op="svg:src-over")"},
      {"unsupported op kept", 0, 0, 1.0f, true, Blend::Normal, "svg:overlay",
       R"(x="0" y="0" opacity="1" visibility="visible" composite-op="svg:overlay")"},
      {"raw op escaped", 0, 0, 1.0f, true, Blend::Screen, "a\"b",
       R"(x="0" y="0" opacity="1" visibility="visible" composite-op="a&quot;b")"},
  };
  for (const auto& c : cases) {
    Layer layer = named("L");
    layer.x = c.x;
    layer.y = c.y;
    layer.opacity = c.opacity;
    layer.visible = c.visible;
    layer.blend = c.blend;
    layer.raw_op = c.raw_op;
    Document document{1, 1, {}};
    document.layers.push_back(std::move(layer));
    // The whole line with its indentation and closing, so an additional or missing attribute fails
    // the search too.
    const std::string expected = "  <layer src=\"data/layer0.png\" name=\"L\" " + c.attributes + "/>\n";
    EXPECT_NE(stack_xml(document).find(expected), std::string::npos) << c.what << "\n" << stack_xml(document);
  }
}

TEST(StackXml, EscapeTable) {
  // Tab, line feed and carriage return become character references, because an XML parser turns
  // the bare characters into spaces inside an attribute. Other control characters below 0x20 are
  // dropped, as are U+FFFE and U+FFFF, while 0x7F stays. Each invalid byte gives its own U+FFFD,
  // so C0 AF gives two. The literal is split before `byte` because b is a hex digit and would join
  // the escape.
  const struct {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"\"<>&'", "&quot;&lt;&gt;&amp;&apos;"},
      {"bell\x07here", "bellhere"},
      {"two\nlines\r\tend", "two&#10;lines&#13;&#9;end"},
      {std::string("nul\0gone\x1f", 9), "nulgone"},
      {"\uFFFE\uFFFFkeep\uFFFD", "keep\uFFFD"},
      {"\u00C9t\u00E9 \U0001F600", "\u00C9t\u00E9 \U0001F600"},
      {"bad\xC0\xAF"
       "byte",
       "bad\uFFFD\uFFFDbyte"},
      {"del\x7f", "del\x7f"},
  };
  for (const auto& c : cases) EXPECT_EQ(escape(c.text), c.escaped) << c.text;
}

}  // namespace
}  // namespace lv_ora
