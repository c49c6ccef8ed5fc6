/*
 * Checks parse_stack from XML text to the resulting tree, warnings or error. Each document goes
 * through outcome, which parses it and flattens the result into one line, so that a whole case is
 * a comparison of two strings. Small generators build the documents that sit exactly at a limit or
 * one past it, each with a counterpart that builds the expected line. A separate test covers
 * document type declarations, which are refused when they could bring in entities.
 */
#include "lv_ora/stack.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_bytes.hpp"

namespace lv_ora {
namespace {

// The first two values are the pixel and layer limits that the cases below run into: 1001x1000 is
// 1,001,000 pixels and fails, and so does a 257th layer. The limits on stacks, 32 deep and 1024 in
// number, are not set here; they come from the parser.
constexpr Limits kStackLimits{1'000'000, 256, 1ull << 30};

using test::bytes_of;

// Attributes come out in the container's order, which is by name and not by position in the
// document: `k="1" j="2"` gives `j=2 k=1`. Values are not quoted, so one with a space in it reads
// like two attributes.
std::string describe(const Attributes& attributes) {
  std::string out;
  for (const auto& [name, value] : attributes) out += (out.empty() ? "" : " ") + name + "=" + value;
  return out;
}

// "stack{attributes}[children]" with "layer{attributes}" for layers: the whole tree in one line.
std::string describe(const StackSpec& stack) {
  std::string out = "stack{" + describe(stack.attributes) + "}[";
  for (std::size_t i = 0; i < stack.children.size(); ++i) {
    if (i > 0) out += ",";
    if (const auto* layer = std::get_if<LayerSpec>(&stack.children[i])) {
      out += "layer{" + describe(layer->attributes) + "}";
    } else {
      // A child is either a layer or an owned stack, so whatever is not a layer is described by
      // recursion; the parser's depth limit keeps that recursion shallow.
      out += describe(*std::get<std::unique_ptr<StackSpec>>(stack.children[i]));
    }
  }
  return out + "]";
}

// The tree with its canvas, or the error's text.
std::string outcome(const std::string& xml, Warnings& warnings, const Limits& limits = kStackLimits) {
  // bytes_of only views the text, so `xml` has to live until the parse is done. Warnings are added
  // to the caller's list even when the parse fails, which is how a case can expect both an error
  // and warnings.
  const auto parsed = parse_stack(bytes_of(xml), limits, warnings);
  if (!parsed) return parsed.error().text();
  return std::to_string(parsed->width) + "x" + std::to_string(parsed->height) + " " + describe(parsed->root);
}

// All stacks are opened before the first is closed, so `depth` counts the root: a depth of 2 gives
// a root holding one empty stack.
std::string nested_stacks(int depth) {
  std::string xml = R"(<image w="4" h="4">)";
  for (int i = 0; i < depth; ++i) xml += "<stack>";
  for (int i = 0; i < depth; ++i) xml += "</stack>";
  return xml + "</image>";
}

// The line outcome gives for nested_stacks of the same depth; for 2 it is `4x4
// stack{}[stack{}[]]`.
std::string nested_tree(int depth) {
  std::string tree = "4x4 ";
  for (int i = 0; i < depth; ++i) tree += "stack{}[";
  return tree + std::string(depth, ']');
}

std::string layers(int count) {
  std::string xml = R"(<image w="4" h="4"><stack>)";
  for (int i = 0; i < count; ++i) xml += R"(<layer src="a.png"/>)";
  return xml + "</stack></image>";
}

// `count` stacks: the root and its empty children.
std::string sibling_stacks(int count) {
  std::string xml = R"(<image w="4" h="4"><stack>)";
  // Starts at 1 because the root already counts as one stack: a count of 1024 writes 1023
  // children.
  for (int i = 1; i < count; ++i) xml += "<stack/>";
  return xml + "</stack></image>";
}

std::string sibling_tree(int count) {
  std::string tree = "4x4 stack{}[";
  // Starts at 1 like sibling_stacks, so the first child, the one without a comma before it, is
  // number 1 and not 0.
  for (int i = 1; i < count; ++i) tree += std::string(i > 1 ? "," : "") + "stack{}[]";
  return tree + "]";
}

// Matches layers: a count of 2 gives `4x4 stack{}[layer{src=a.png},layer{src=a.png}]`.
std::string layer_tree(int count) {
  std::string tree = "4x4 stack{}[";
  for (int i = 0; i < count; ++i) tree += std::string(i > 0 ? "," : "") + "layer{src=a.png}";
  return tree + "]";
}

// The size cases mark the edges of the number format: spaces around it and a leading plus are
// accepted, while zero, a sign of minus, a fraction and 4294967296, one more than 32 bits hold,
// are not. The product of width and height needs 64 bits: 4294967295 squared wraps to 1 in 32 bits
// and would pass the pixel limit.
TEST(StackXml, SnippetsGiveTheirTreeWarningsOrError) {
  const struct {
    const char* what;
    // A std::string and not a char pointer, because some documents are generated and one holds a
    // NUL. That one gives its length of 21, without which the text would end after 12 bytes.
    std::string xml;
    // Columns in the errors count from 0: in the case with a second top-level element, 19 + 8 + 8
    // characters come before it, hence column 35. An undefined entity is reported at the start of
    // its tag, column 26, but a bad character reference at the reference itself, 13 characters
    // further on at column 39. Invalid UTF-8 is reported by byte index instead of line and column.
    std::string outcome;
    // In order of appearance. An unknown attribute is reported once for each pair of element and
    // attribute name, so `k` gives one warning on <stack> and another on <layer>, however often it
    // returns; the attribute still stays in the tree.
    std::vector<std::string> warnings;
  } cases[] = {
      {"plain document",
       R"(<image w="10" h="10"><stack><layer src="a.png"/></stack></image>)",
       "10x10 stack{}[layer{src=a.png}]",
       {}},
      {"prefixed tag names",
       R"(<ora:image xmlns:ora="u" w="10" h="10"><ora:stack><ora:layer src="a.png"/></ora:stack></ora:image>)",
       "10x10 stack{}[layer{src=a.png}]",
       {"ignored unknown attribute `xmlns:ora` on <image>"}},
      {"nested stacks keep document order",
       R"(<image w="3" h="2"><stack name="r"><layer name="top"/><stack name="g"><layer name="in"/></stack>)"
       R"(<stack/><layer name="bottom"/></stack></image>)",
       "3x2 stack{name=r}[layer{name=top},stack{name=g}[layer{name=in}],stack{}[],layer{name=bottom}]",
       {}},
      {"empty image tag ends the image",
       R"(<image w="1" h="1"/>)",
       "invalid OpenRaster file: missing root <stack>",
       {}},
      {"a second top-level element is no XML",
       R"(<image w="1" h="1"><stack/></image><stack/>)",
       "invalid stack.xml: junk after document element at line 1, column 35",
       {}},
      {"layer outside every stack",
       R"(<image w="1" h="1"><layer/><stack/></image>)",
       "1x1 stack{}[]",
       {"ignored unknown element <layer>"}},
      {"a layer's content is skipped silently",
       R"(<image w="1" h="1"><stack><layer src="a.png"><stack/><x/></layer></stack></image>)",
       "1x1 stack{}[layer{src=a.png}]",
       {}},
      {"unknown element skipped with its content",
       R"(<image w="1" h="1"><stack><meta><layer src="b.png"/></meta></stack></image>)",
       "1x1 stack{}[]",
       {"ignored unknown element <meta>"}},
      {"second top-level stack",
       R"(<image w="1" h="1"><stack name="a"/><stack name="b"/></image>)",
       "1x1 stack{name=a}[]",
       {"ignored extra top-level <stack>"}},
      {"second image",
       R"(<image w="1" h="1"><stack/><image w="5" h="5"/></image>)",
       "1x1 stack{}[]",
       {"ignored unknown element <image>"}},
      {"image inside an unknown element is never taken",
       R"(<doc><image w="1" h="1"><stack/></image></doc>)",
       "invalid stack.xml: missing <image> element",
       {"ignored unknown element <doc>"}},
      {"spaces around w", R"(<image w=" 640 " h="+2"><stack/></image>)", "640x2 stack{}[]", {}},
      {"zero w",
       R"(<image w="0" h="1"><stack/></image>)",
       "invalid OpenRaster file: <image> has no valid `w`",
       {}},
      {"negative w",
       R"(<image w="-1" h="1"><stack/></image>)",
       "invalid OpenRaster file: <image> has no valid `w`",
       {}},
      {"fractional w",
       R"(<image w="6.5" h="1"><stack/></image>)",
       "invalid OpenRaster file: <image> has no valid `w`",
       {}},
      {"empty w",
       R"(<image w="" h="1"><stack/></image>)",
       "invalid OpenRaster file: <image> has no valid `w`",
       {}},
      {"w beyond 32 bits",
       R"(<image w="4294967296" h="1"><stack/></image>)",
       "invalid OpenRaster file: <image> has no valid `w`",
       {}},
      {"missing h",
       R"(<image w="5"><stack/></image>)",
       "invalid OpenRaster file: <image> has no valid `h`",
       {}},
      {"canvas over the pixel limit",
       R"(<image w="1001" h="1000"><stack/></image>)",
       "limit exceeded: canvas 1001x1000 exceeds 1000000 pixels",
       {}},
      {"canvas size is checked in 64 bits",
       R"(<image w="4294967295" h="4294967295"><stack/></image>)",
       "limit exceeded: canvas 4294967295x4294967295 exceeds 1000000 pixels",
       {}},
      {"no image",
       "<stack/>",
       "invalid stack.xml: missing <image> element",
       {"ignored unknown element <stack>"}},
      {"no root stack",
       R"(<image w="1" h="1"></image>)",
       "invalid OpenRaster file: missing root <stack>",
       {}},
      {"unknown attribute once per element name",
       R"(<image w="1" h="1"><stack k="1"><layer k="1" j="2"/><layer k="3"/><stack k="4"/></stack></image>)",
       "1x1 stack{k=1}[layer{j=2 k=1},layer{k=3},stack{k=4}[]]",
       {"ignored unknown attribute `k` on <stack>", "ignored unknown attribute `k` on <layer>",
        "ignored unknown attribute `j` on <layer>"}},
      {"references are resolved",
       R"(<image w="1" h="1"><stack><layer name="a &amp; b &lt;&#65;&#x42;&gt; &quot;&apos;"/></stack></image>)",
       "1x1 stack{}[layer{name=a & b <AB> \"'}]",
       {}},
      {"white space in values becomes spaces",
       "<image w=\"1\" h=\"1\"><stack><layer name=\"a\tb\nc&#10;\"/></stack></image>",
       "1x1 stack{}[layer{name=a b c\n}]",
       {}},
      {"undefined entity",
       R"(<image w="1" h="1"><stack><layer name="&ouml;"/></stack></image>)",
       "invalid stack.xml: undefined entity at line 1, column 26",
       {}},
      {"character reference to NUL",
       R"(<image w="1" h="1"><stack><layer name="&#0;"/></stack></image>)",
       "invalid stack.xml: reference to invalid character number at line 1, column 39",
       {}},
      {"bare ampersand",
       R"(<image w="1" h="1"><stack><layer name="a & b"/></stack></image>)",
       "invalid stack.xml: not well-formed (invalid token) at line 1, column 42",
       {}},
      {"duplicate attribute",
       R"(<image w="1" h="1"><stack><layer x="1" x="2"/></stack></image>)",
       "invalid stack.xml: duplicate attribute at line 1, column 39",
       {}},
      {"warnings before a failure stay",
       R"(<image w="1" h="1"><junk/><stack><layer a="&x;"/></stack></image>)",
       "invalid stack.xml: undefined entity at line 1, column 33",
       {"ignored unknown element <junk>"}},
      {"mismatched end tag",
       R"(<image w="1" h="1"><stack></image></stack>)",
       "invalid stack.xml: mismatched tag at line 1, column 28",
       {}},
      {"invalid UTF-8",
       "<imag\xff w=\"1\"/>",
       "invalid stack.xml: invalid utf-8 sequence of 1 bytes from index 5",
       {}},
      {"UTF-8 cut short",
       "<image w=\"1\" h=\"\xe2\x82",
       "invalid stack.xml: incomplete utf-8 byte sequence from index 16",
       {}},
      {"encoded surrogate",
       "<image name=\"\xed\xa0\x80\"/>",
       "invalid stack.xml: invalid utf-8 sequence of 1 bytes from index 13",
       {}},
      {"NUL character",
       std::string("<image w=\"1\"\0 h=\"1\"/>", 21),
       "invalid stack.xml: not well-formed (invalid token) at line 1, column 12",
       {}},
      {"a DOCTYPE without entities is passed over",
       R"(<!DOCTYPE image><image w="1" h="1"><stack/></image>)",
       "1x1 stack{}[]",
       {}},
      {"32 nested stacks", nested_stacks(32), nested_tree(32), {}},
      {"33 nested stacks", nested_stacks(33), "invalid OpenRaster file: stacks are nested too deeply", {}},
      {"layer count at the limit", layers(256), layer_tree(256), {}},
      {"one layer over the limit", layers(257), "limit exceeded: more than 256 layers", {}},
      {"stack count at the limit", sibling_stacks(1024), sibling_tree(1024), {}},
      {"one stack over the limit", sibling_stacks(1025), "limit exceeded: more than 1024 stacks", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new list for each case, so that no warning is carried into the next; outcome must run
    // before the list is compared, since it does the filling.
    Warnings warnings;
    EXPECT_EQ(outcome(c.xml, warnings), c.outcome);
    EXPECT_EQ(warnings.kept(), c.warnings);
  }
}

// A "billion laughs" document: were its entities expanded, one attribute would take gigabytes.
TEST(StackXml, EntityDeclarationsAreRefused) {
  // Each entity from a1 to a9 holds ten references to the one before it. As a0 is 3 bytes long, a9
  // would expand to 3 × 10^9 bytes, though the document itself stays tiny.
  std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE image [<!ENTITY a0 \"lol\">";
  for (int i = 1; i < 10; ++i) {
    xml += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) xml += "&a" + std::to_string(i - 1) + ";";
    xml += "\">";
  }
  // The single reference to a9 is what would set off the expansion. The `]>` closes the
  // declarations opened at the start of the text.
  xml += R"(]><image w="1" h="1"><stack><layer name="&a9;"/></stack></image>)";
  Warnings warnings;
  EXPECT_EQ(outcome(xml, warnings),
            "invalid stack.xml: document type declarations with entities are not supported");
  // An external DTD could declare them just as well.
  EXPECT_EQ(outcome(R"(<!DOCTYPE image SYSTEM "evil.dtd"><image w="1" h="1"><stack/></image>)", warnings),
            "invalid stack.xml: document type declarations with entities are not supported");
  // Both refused documents shared this list, so neither of them left a warning.
  EXPECT_EQ(warnings.size(), 0u);
}

}  // namespace
}  // namespace lv_ora
