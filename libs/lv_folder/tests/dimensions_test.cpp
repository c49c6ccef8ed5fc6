/*
 * Checks how pixel sizes are found for pictures, from a single CSS length through SVG text and
 * whole files up to a list of folder entries. The text parsers get literals; the file tests write
 * bytes into a fresh folder and hand over the path, so the name's extension takes part as well.
 * gzip, ora and png build their bytes at run time, and a case can then cut them short. A size that
 * can't be found is expected as an empty optional, and in a list the entry keeps what it had.
 */
#include "lv_folder/dimensions.hpp"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lv_engine/encode.hpp"
#include "scratch_folder.hpp"
#include "svg_size.hpp"

namespace lv_folder::dimensions {
namespace {

using Dimensions = test::ScratchFolder;
using Size = std::optional<PixelSize>;

// Conversion is at 96 pixels to the inch: 72pt, 2.54cm and 25.4mm each make 96, and 1pc makes 16.
// Unit letters match in either case, and white space may stand around the number and before the
// unit, U+00A0 and U+3000 included. Text left over makes the result empty, so 1.2.3 doesn't read
// as 1.2.
TEST(CssPx, ReadsNumbersWithTheSixUnits) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"200", 200.0},     {" 10.5px ", 10.5}, {"2in", 192.0},     {"1IN", 96.0},     {"72pt", 96.0},
      {"1pc", 16.0},      {"2.54cm", 96.0},   {"25.4mm", 96.0},   {"1e2", 100.0},    {"1E+2px", 100.0},
      {"+3", 3.0},        {"-4", -4.0},       {".5", 0.5},        {"1 px", 1.0},     {"\u00A08\u3000", 8.0},
      {"1em", std::nullopt},  // "e" without digits is the unit's
      {"100%", std::nullopt}, {"2ex", std::nullopt}, {"3q", std::nullopt},  {"px", std::nullopt},
      {"", std::nullopt},     {"1.2.3", std::nullopt}, {"+-1", std::nullopt}, {"--1", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    const auto got = css_px(text);
    // Leaves the test on a mismatch, since *expected below may only be read when both sides hold a
    // value.
    ASSERT_EQ(got.has_value(), expected.has_value());
    if (got) {
      EXPECT_NEAR(*got, *expected, 1e-9);
    }
  }
}

TEST(SvgTextSize, TakesTheRootsLengthsAndViewBox) {
  // A missing side follows from the viewBox's proportions: width 50 with a box of 100 by 200 gives
  // height 50 * 200 / 100 = 100. The nested entities grow tenfold per level, from 10 characters in
  // a to 10^8 in h, so the ten in the width would make 10^9.
  const std::pair<const char*, Size> cases[] = {
      {R"(<svg width="200" height="100"/>)", PixelSize{200, 100}},
      {R"(<svg width="2in" height="1in"/>)", PixelSize{192, 96}},
      {R"(<svg width="10.5px" height="3"/>)", PixelSize{11, 3}},  // halves round away from zero
      {R"(<svg width="50" viewBox="0 0 100 200"/>)", PixelSize{50, 100}},
      {R"(<svg height="50" viewBox="0 0 100 200"/>)", PixelSize{25, 50}},
      {R"(<svg viewBox="0,0,640,480"/>)", PixelSize{640, 480}},
      {"<svg viewBox=\" 0\t0 ,, 640\n480 \"/>", PixelSize{640, 480}},
      {R"(<?xml version="1.0"?><!-- hi --><!DOCTYPE svg><svg:svg width="7" height="8"/>)", PixelSize{7, 8}},
      {R"(<!DOCTYPE svg [<!ENTITY w "30">]><svg width="&w;" height="&#52;0"/>)", PixelSize{30, 40}},
      {R"(<!DOCTYPE svg [<!ENTITY w SYSTEM "/etc/hostname">]><svg width="&w;" height="1"/>)", std::nullopt},
      {R"(<!DOCTYPE svg [<!ENTITY a "1111111111"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">)"
       R"(<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">)"
       R"(<!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"><!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">)"
       R"(<!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;"><!ENTITY h "&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;">]>)"
       R"(<svg width="&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;" height="1"/>)", std::nullopt},  // expansion stopped
      {R"(<svg width="100%" viewBox="0 0 10 10"/>)", std::nullopt},  // a percentage wins over the viewBox
      {R"(<svg width="0.4" height="9"/>)", std::nullopt},
      {R"(<svg width="5"/>)", std::nullopt},
      {R"(<svg viewBox="0 0 640"/>)", std::nullopt},
      {R"(<svg viewBox="0 0 1 2 3"/>)", std::nullopt},
      {R"(<svg viewBox="0 0 0 480"/>)", std::nullopt},
      {R"(<svg viewBox="0 0 inf 480"/>)", std::nullopt},
      {R"(<svg width="5000000000" height="1"/>)", std::nullopt},
      {R"(<html><svg width="1" height="1"/></html>)", std::nullopt},
      {R"(<svg width="1" height="1")", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(svg_text_size(text), expected);
  }
}

std::string gzip(std::string_view text) {
  // The 64 extra bytes leave room for the gzip wrapper, which is larger than the zlib one. The
  // single Z_FINISH call below returns Z_STREAM_END only if the whole output fits.
  std::string out(compressBound(text.size()) + 64, '\0');
  z_stream z{};
  // 16 added to the window bits makes zlib write a gzip header and trailer.
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Builds the archive in a temporary file and returns its bytes. With a null stack_xml it holds
// just a mimetype entry: a valid ZIP without the part that carries the size.
std::string ora(const char* stack_xml) {
  std::string path = (std::filesystem::temp_directory_path() / "lv-folder-ora-XXXXXX").string();
  const int fd = ::mkstemp(path.data());
  ::close(fd);
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr);
  if (stack_xml != nullptr) {
    // The final 0 leaves the buffer with the caller. libzip reads it in zip_close, so stack_xml
    // must stay valid until then.
    zip_source_t* source = zip_source_buffer(archive, stack_xml, std::strlen(stack_xml), 0);
    zip_file_add(archive, "stack.xml", source, ZIP_FL_OVERWRITE);
  } else {
    zip_source_t* source = zip_source_buffer(archive, "image/openraster", 16, 0);
    zip_file_add(archive, "mimetype", source, ZIP_FL_OVERWRITE);
  }
  EXPECT_EQ(zip_close(archive), 0);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

std::string png(std::uint32_t width, std::uint32_t height) {
  lv_engine::Raster raster{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 200)};
  auto bytes = lv_engine::encode::encode(raster, {});
  EXPECT_TRUE(bytes);
  return std::string(bytes->begin(), bytes->end());
}

TEST_F(Dimensions, ChoosesTheReaderByExtensionAndTheCodecByContent) {
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="48">)" +
                          std::string(2000, ' ') + "<rect/></svg>";
  const std::string compressed = gzip(svg);
  // cut.svgz loses 12 bytes: the 8 of the gzip trailer and the last 4 of the compressed data, well
  // after the root tag. broken.png keeps 20 bytes: 8 of signature, 8 of chunk header and 4 of
  // width, so the height is gone. noext holds a good PNG but has no extension to choose a reader
  // by.
  const std::pair<std::string, std::pair<std::string, Size>> cases[] = {
      {"photo.jpg", {png(30, 20), PixelSize{30, 20}}},  // the signature decides
      {"plain.PNG", {png(3, 5), PixelSize{3, 5}}},
      {"drawing.svg", {svg, PixelSize{64, 48}}},
      {"drawing.SVGZ", {compressed, PixelSize{64, 48}}},
      // Cut off after the root element was inflated: what came out still counts.
      {"cut.svgz", {compressed.substr(0, compressed.size() - 12), PixelSize{64, 48}}},
      {"not-gzip.svgz", {svg, std::nullopt}},
      {"doc.pdf", {"%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", std::nullopt}},
      {"broken.png", {png(3, 5).substr(0, 20), std::nullopt}},
      {"canvas.ora", {ora(R"(<image w=" 1920 " h="1080"><stack/></image>)"), PixelSize{1920, 1080}}},
      {"zero.ora", {ora(R"(<image w="0" h="1080"/>)"), std::nullopt}},
      {"nostack.ora", {ora(nullptr), std::nullopt}},
      {"noext", {png(3, 5), std::nullopt}},
  };
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read_dimensions(write(name, file.first)), file.second);
  }
}

TEST_F(Dimensions, FillSetsOnlyTheSizesItCanRead) {
  std::vector<FolderEntry> entries;
  for (int i = 0; i < 40; ++i) {
    // Each even i gets its own width, i + 1, so a size stored in the wrong entry would show; the
    // odd ones have neither lengths nor a viewBox.
    const bool sized = i % 2 == 0;
    const std::string name = "p" + std::to_string(i) + ".svg";
    const std::string text = sized ? "<svg width=\"" + std::to_string(i + 1) + "\" height=\"2\"/>" : "<svg/>";
    entries.push_back({write(name, text).string(), name, 0, 0, std::nullopt});
  }
  // This file isn't created, so the size the entry comes with is the one that must survive.
  entries.push_back({(dir_ / "kept.png").string(), "kept.png", 0, 0, PixelSize{9, 9}});
  fill(entries);
  for (int i = 0; i < 40; ++i) {
    const Size expected = i % 2 == 0 ? Size(PixelSize{std::uint32_t(i + 1), 2}) : std::nullopt;
    EXPECT_EQ(entries[i].dimensions, expected) << i;
  }
  EXPECT_EQ(entries.back().dimensions, (PixelSize{9, 9}));  // unreadable: left as it was
}

}  // namespace
}  // namespace lv_folder::dimensions
