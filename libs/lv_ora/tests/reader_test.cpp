/*
 * Feeds small archives to the reader and compares what comes out as short strings. A case supplies
 * only the body of stack.xml; layer_entries wraps it and adds a fixed set of pictures, read_layers
 * writes the archive, reads it back and turns the result into an Outcome through describe.
 * Expected layers, warnings and errors are compared as exact text, so a change of wording in the
 * reader has to be made here too. The path rules are also tested directly, without an archive.
 */
#include "lv_ora/reader.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "entry_path.hpp"
#include "lv_ora/warnings.hpp"
#include "test_archives.hpp"
#include "test_rasters.hpp"

namespace lv_ora {
namespace {

using test::filled;
using test::png_of;
using test::text_bytes;
using test::ZipEntry;

using test::kLimits;

// The leading space lets describe append the name as it is, and Normal adds nothing. The switch
// has no default, so compilers that check enum switches can point out a new Blend value that is
// not handled.
std::string_view blend_name(Blend blend) {
  switch (blend) {
    case Blend::Normal: return "";
    case Blend::Multiply: return " multiply";
    case Blend::Screen: return " screen";
  }
  return "?";
}

// "name 2x2@x,y" with the opacity when not 1, "hidden", the blend when not Normal and the raw op.
std::string describe(const Layer& layer) {
  std::string out =
      fmt::format("{} {}x{}@{},{}", layer.name, layer.pixels.width, layer.pixels.height, layer.x, layer.y);
  // An exact comparison is enough because only the untouched or clamped value 1 is to be left out.
  // Other values print in their shortest form: 0.8 halved by a group's 0.5 shows as "o0.4".
  if (layer.opacity != 1.0f) out += fmt::format(" o{}", layer.opacity);
  if (!layer.visible) out += " hidden";
  out += blend_name(layer.blend);
  // The raw op is present when the layer's own mode is unsupported and was shown as Normal.
  if (layer.raw_op) out += " raw=" + *layer.raw_op;
  return out;
}

// Pictures every layer case may name: a.png is 2x2, b.png 3x1.
std::vector<ZipEntry> layer_entries(const std::string& stack_body) {
  // The pictures differ in size so that the expected text tells which entry was read. Names are
  // matched by case: data/Layer0.PNG exists, data/layer0.png does not, and a case relies on that.
  // The flag on the last entry stores it as a link, with its bytes as the target.
  return {
      {"mimetype", text_bytes("image/openraster")},
      {"stack.xml", text_bytes(R"(<image w="8" h="8">)" + stack_body + "</image>")},
      {"a.png", png_of(filled(2, 2, {255, 0, 0, 255}))},
      {"b.png", png_of(filled(3, 1, {0, 0, 255, 255}))},
      {"a/b.png", png_of(filled(1, 2, {0, 255, 0, 255}))},
      {"data/b.png", png_of(filled(1, 3, {0, 255, 0, 255}))},
      {"1:x.png", png_of(filled(4, 1, {0, 255, 0, 255}))},
      {"data/Layer0.PNG", png_of(filled(1, 1, {0, 255, 0, 255}))},
      {"n.png", text_bytes("not a picture")},
      {"link.png", text_bytes("/etc/passwd"), true},
  };
}

// When error is set, both lists are empty: a read that fails gives back no partial document and no
// warnings.
struct Outcome {
  std::vector<std::string> layers;  // bottom first
  std::vector<std::string> warnings;
  std::string error;
};

Outcome read_layers(const std::string& stack_body) {
  test::Scratch scratch;
  const auto path = scratch.path("doc.ora");
  test::write_zip(path, layer_entries(stack_body));
  const auto read = read_document(path, kLimits);
  if (!read) return {{}, {}, read.error().text()};
  Outcome outcome{{}, read->warnings, ""};
  for (const Layer& layer : read->document.layers) outcome.layers.push_back(describe(layer));
  return outcome;
}

TEST(OraSource, OnlyPathsInsideTheArchiveAreUsed) {
  // Refused are a whole ".." component, a leading slash or backslash, a letter followed by a
  // colon, an embedded NUL, and a path with nothing left once empty and "." components are
  // dropped. Backslashes count as separators. Dots within a name are harmless, so "a..b/..c.png"
  // passes, and so does "1:x.png", as a digit is no drive letter. The source with the NUL is built
  // with its length, or it would end at "a".
  const struct {
    std::string src;
    std::string entry;  // empty: refused
  } cases[] = {
      {"../x.png", ""},
      {"/x.png", ""},
      {"\\x.png", ""},
      {"C:x.png", ""},
      {"z:x.png", ""},
      {"a/../x.png", ""},
      {"a\\..\\x.png", ""},
      {"", ""},
      {".", ""},
      {"./", ""},
      {"a//./", "a"},
      {std::string("a\0.png", 6), ""},
      {"data/layer0.png", "data/layer0.png"},
      {"a/./b.png", "a/b.png"},
      {"./data//a.PNG", "data/a.PNG"},
      {"data\\b.png", "data/b.png"},
      {"1:x.png", "1:x.png"},
      {"a..b/..c.png", "a..b/..c.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.src);
    const auto entry = detail::confined_entry_path(c.src);
    if (c.entry.empty()) {
      ASSERT_FALSE(entry);
      // The message must quote the source as it was written, not a normalized form of it.
      EXPECT_EQ(entry.error().text(), OraError::unsafe_path(c.src).text());
    } else {
      ASSERT_TRUE(entry) << entry.error().text();
      EXPECT_EQ(*entry, c.entry);
    }
  }
}

// A group disappears if its layers can show the same picture without it: offsets are added, a
// hidden group hides its layers, and a single visible layer takes over the group's opacity and
// mode. Otherwise it is drawn into one layer that covers its visible children. In the translucent
// group with x="1", a.png lies at 0,2 and spans 2x2, b.png lies at 4,0 and spans 3x1, so the
// result is 7x4 at 0,0.
TEST(OraReader, LayersAreReadAndPlacedAsStackXmlSays) {
  const struct {
    const char* what;
    // Numbers are read leniently. Positions round halves away from zero, so 12.5 gives 13 and
    // -12.5 gives -13, and 3000000000 is held at 2147483647 without a warning; the sum of group
    // and layer offsets saturates the same way. Opacities 2 and -1 are clamped to 1 and 0
    // silently, while "abc" and "inf" fall back to the default with a warning.
    std::string stack;
    // Warnings about layers come in the order the layers are handled, bottom first, so they run
    // against the order in the file. In the case of skipped layers, 'lower' stands last in
    // stack.xml and is reported first. A layer without a name is called 'Layer' in these messages,
    // a group without one ''.
    Outcome outcome;
  } cases[] = {
      {"top first in the file, bottom first in the document",
       R"(<stack><layer name="top" src="b.png" x="1" y="2"/><layer name="bottom" src="a.png"/></stack>)",
       {{"bottom 2x2@0,0", "top 3x1@1,2"}, {}, ""}},
      {"src forms that reach an entry",
       R"(<stack><layer name="d" src="a/./b.png"/><layer name="s" src="data\b.png"/><layer name="c" src="1:x.png"/>)"
       R"(<layer name="u" src="data/Layer0.PNG"/></stack>)",
       {{"u 1x1@0,0", "c 4x1@0,0", "s 1x3@0,0", "d 1x2@0,0"}, {}, ""}},
      {"layers that are skipped",
       R"(<stack><layer name="j" src="data/layer0.jpg"/><layer src="gone.png"/><layer name="t" src="n.png"/>)"
       R"(<layer name="none"/><layer name="lower" src="data/layer0.png"/></stack>)",
       {{},
        {"layer 'lower' source `data/layer0.png` is missing; ignored", "layer 'none' has no `src`; ignored",
         "`n.png` is not a PNG; ignored", "layer 'Layer' source `gone.png` is missing; ignored",
         "layer 'j' source `data/layer0.jpg` is not a PNG; ignored"},
        ""}},
      {"positions",
       R"(<stack><layer name="a" src="a.png" x="12.5" y="-12.5"/><layer name="b" src="a.png" x=" 7 " y="1e3"/>)"
       R"(<layer name="c" src="a.png" x="3000000000" y="abc"/></stack>)",
       {{"c 2x2@2147483647,0", "b 2x2@7,1000", "a 2x2@13,-13"}, {"'c': invalid y `abc`; using 0"}, ""}},
      {"opacities",
       R"(<stack><layer name="a" src="a.png" opacity="2"/><layer name="b" src="a.png" opacity="-1"/>)"
       R"(<layer name="c" src="a.png" opacity=" abc"/><layer name="d" src="a.png" opacity="inf"/></stack>)",
       {{"d 2x2@0,0", "c 2x2@0,0", "b 2x2@0,0 o0", "a 2x2@0,0"},
        {"'d': invalid opacity `inf`; using 1", "'c': invalid opacity ` abc`; using 1"},
        ""}},
      {"only the exact word hides",
       R"(<stack><layer name="a" src="a.png" visibility="HIDDEN"/><layer name="b" src="a.png" visibility="invisible"/>)"
       R"(<layer name="c" src="a.png" visibility="hidden"/></stack>)",
       {{"c 2x2@0,0 hidden", "b 2x2@0,0", "a 2x2@0,0"}, {}, ""}},
      {"blend modes",
       R"(<stack><layer name="m" src="a.png" composite-op="svg:multiply"/>)"
       R"(<layer name="o" src="a.png" composite-op="svg:overlay"/></stack>)",
       {{"o 2x2@0,0 raw=svg:overlay", "m 2x2@0,0 multiply"},
        {"layer 'o': composite-op 'svg:overlay' is not supported; shown as Normal"},
        ""}},
      {"a group's offset moves its layers, saturating",
       R"(<stack><stack x="10" y="5"><layer name="a" src="a.png" x="1"/></stack>)"
       R"(<stack x="100"><layer name="far" src="a.png" x="2147483640"/></stack></stack>)",
       {{"far 2x2@2147483647,0", "a 2x2@11,5"}, {}, ""}},
      {"a hidden group hides its layers and is never drawn",
       R"(<stack><stack visibility="hidden" opacity="0.5" composite-op="svg:screen">)"
       R"(<layer name="a" src="a.png"/><layer name="b" src="b.png"/></stack></stack>)",
       {{"b 3x1@0,0 hidden", "a 2x2@0,0 hidden"}, {}, ""}},
      {"one visible layer takes the group's opacity and mode",
       R"(<stack><stack name="g" opacity="0.5" composite-op="svg:multiply">)"
       R"(<layer name="a" src="a.png" opacity="0.8" composite-op="svg:darken"/>)"
       R"(<layer name="h" src="b.png" visibility="hidden"/></stack></stack>)",
       {{"h 3x1@0,0 hidden", "a 2x2@0,0 o0.4 multiply"},
        {"layer 'a': composite-op 'svg:darken' is not supported; shown as Normal"},
        ""}},
      {"two visible layers in a translucent group are drawn into one",
       R"(<stack><stack name="g" opacity="0.5" x="1"><layer src="a.png" x="-1" y="2"/><layer src="b.png" x="3"/>)"
       R"(</stack></stack>)",
       {{"g 7x4@0,0 o0.5"},
        {"group 'g' cannot be represented as plain layers; rasterized to one layer"},
        ""}},
      {"a pass-through group keeps its layers",
       R"(<stack><stack composite-op="pass-through"><layer name="m" src="a.png" composite-op="svg:multiply"/>)"
       R"(<layer name="n" src="b.png"/></stack></stack>)",
       {{"n 3x1@0,0", "m 2x2@0,0 multiply"}, {}, ""}},
      {"an isolated group of mixed modes is drawn",
       R"(<stack><stack><layer name="m" src="a.png" composite-op="svg:multiply"/>)"
       R"(<layer name="n" src="b.png"/></stack></stack>)",
       {{" 3x2@0,0"}, {"group '' cannot be represented as plain layers; rasterized to one layer"}, ""}},
      {"isolation auto passes through",
       R"(<stack><stack isolation="auto"><layer name="m" src="a.png" composite-op="svg:multiply"/>)"
       R"(<layer name="n" src="b.png"/></stack></stack>)",
       {{"n 3x1@0,0", "m 2x2@0,0 multiply"}, {}, ""}},
      {"a translucent root is drawn like any group",
       R"(<stack opacity="0.5" composite-op="svg:hue"><layer src="a.png"/><layer src="b.png" y="3"/></stack>)",
       {{" 3x4@0,0 o0.5"},
        {"group '': composite-op 'svg:hue' is not supported; shown as Normal",
         "group '' cannot be represented as plain layers; rasterized to one layer"},
        ""}},
      {"an unsafe src ends the read",
       R"(<stack><layer src="a.png"/><layer src="../a.png"/></stack>)",
       {{}, {}, "unsafe entry path in stack.xml: \"../a.png\""}},
      {"a layer stored as a link ends the read",
       R"(<stack><layer src="link.png"/></stack>)",
       {{}, {}, "unsafe entry path in stack.xml: \"link.png\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome got = read_layers(c.stack);
    // The error is compared first, as an unexpected one also explains the empty lists that follow.
    EXPECT_EQ(got.error, c.outcome.error);
    EXPECT_EQ(got.layers, c.outcome.layers);
    EXPECT_EQ(got.warnings, c.outcome.warnings);
  }
}

// Warnings from the parse and from the layers alike: the first ones kept in order, the rest counted.
TEST(OraReader, OnlyTheFirstWarningsAreKeptAndTheRestCounted) {
  std::string body = "<stack>";
  // These elements alone fill the list of kept warnings, each with a number in its name so that
  // the order can be checked.
  for (std::size_t i = 0; i < Warnings::kKept; ++i) body += "<u" + std::to_string(i) + "/>";
  // All 25 layers name the same entry, which is not a PNG. Each must count as a warning of its
  // own, although the source repeats and nothing more is kept.
  for (int i = 0; i < 25; ++i) body += R"(<layer src="n.png"/>)";
  body += "</stack>";
  test::Scratch scratch;
  test::write_zip(scratch.path("doc.ora"), layer_entries(body));
  const auto read = read_document(scratch.path("doc.ora"), kLimits);
  ASSERT_TRUE(read) << read.error().text();
  // ASSERT, because front() and back() below must not be called on an empty list.
  ASSERT_EQ(read->warnings.size(), Warnings::kKept);
  EXPECT_EQ(read->warnings.front(), "ignored unknown element <u0>");
  EXPECT_EQ(read->warnings.back(), fmt::format("ignored unknown element <u{}>", Warnings::kKept - 1));
  EXPECT_EQ(read->more_warnings, 25u);
}

}  // namespace
}  // namespace lv_ora
