/*
 * Finds the pixel size an SVG drawing declares while reading no further than its root start tag.
 * svg_root_size loads a bounded part of the file, plain or inflated, and passes it on to
 * svg_text_size, which lets Expat run up to the first start tag and turns the attributes caught
 * there into a size. The text may be cut off in mid-document, so only what the start handler
 * recorded counts, not the parser's verdict. A step that fails gives nullopt.
 */
#include "svg_size.hpp"

#include <expat.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lv_base/regular_file.hpp"
#include "lv_base/utf8.hpp"
#include "lv_folder/dimensions.hpp"
#include "text_pieces.hpp"

namespace lv_folder::dimensions {
namespace {

constexpr std::size_t kTextLimit = 1 << 20;
constexpr std::uint64_t kCompressedReadLimit = 4 << 20;

std::optional<std::string> read_plain(const lv_base::RegularFile& file) {
  std::string text(std::min<std::uint64_t>(file.size(), kTextLimit), '\0');
  auto read = file.read_at(0, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()});
  if (!read) return std::nullopt;
  // Fewer bytes than asked for can arrive, for example when the file shrank after its size was
  // taken; the unused zero bytes must not reach the parser.
  text.resize(*read);
  return text;
}

// Inflates until the text limit, the read limit or the end of the stream; a broken stream keeps what
// it gave before it broke, and gives nothing only when it gave nothing.
std::optional<std::string> read_gzip(const lv_base::RegularFile& file) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
  // format.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  // Declared after z, so inflateEnd runs on each return path while z still exists.
  const std::unique_ptr<z_stream, decltype(&inflateEnd)> end(&z, &inflateEnd);
  std::string text(kTextLimit, '\0');
  z.next_out = reinterpret_cast<Bytef*>(text.data());
  z.avail_out = static_cast<uInt>(text.size());
  std::vector<std::uint8_t> input(64 << 10);
  std::uint64_t offset = 0;
  int status = Z_OK;
  // Z_OK alone keeps the loops going: the end of the stream and an error both leave them, with the
  // output so far in text.
  while (status == Z_OK && z.avail_out > 0 && offset < kCompressedReadLimit) {
    // Trims the last read to the limit: with 10 bytes left before 4 MiB, only 10 are asked for.
    const std::size_t want = std::min<std::uint64_t>(input.size(), kCompressedReadLimit - offset);
    auto read = file.read_at(offset, std::span(input).first(want));
    if (!read || *read == 0) break;
    offset += *read;
    z.next_in = input.data();
    z.avail_in = static_cast<uInt>(*read);
    while (status == Z_OK && z.avail_in > 0 && z.avail_out > 0) status = inflate(&z, Z_NO_FLUSH);
  }
  const std::size_t produced = text.size() - z.avail_out;
  if (produced == 0) return std::nullopt;
  text.resize(produced);
  return text;
}

struct ViewBox {
  double width;
  double height;
};

// Four numbers split by spaces, commas or other white space, the last two above 0.
std::optional<ViewBox> view_box(std::string_view text) {
  std::vector<double> numbers;
  std::size_t piece_start = 0;
  // An empty piece is accepted and adds no number, so a comma followed by a space acts as one
  // separator: "0, 0, 24 12" gives four numbers and the box 24 by 12.
  const auto end_piece = [&](std::size_t end) {
    if (end == piece_start) return true;
    auto number = decimal(text.substr(piece_start, end - piece_start));
    if (number) numbers.push_back(*number);
    return number.has_value();
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, length] = lv_base::utf8::next(text, i);
    if (c == U',' || lv_base::utf8::is_white_space(c)) {
      if (!end_piece(i)) return std::nullopt;
      piece_start = i + length;
    }
    i += length;
  }
  // No separator follows the last number, so its piece is closed here.
  if (!end_piece(text.size()) || numbers.size() != 4 || !(numbers[2] > 0) || !(numbers[3] > 0))
    return std::nullopt;
  return ViewBox{numbers[2], numbers[3]};
}

std::optional<std::uint32_t> whole_pixels(double value) {
  // The range is checked before the cast, because converting a double that does not fit is
  // undefined. From 0.5 up the result rounds to at least 1, so a size of 0 never comes out; 0.4
  // gives none.
  if (!std::isfinite(value) || value < 0.5 || value > 4294967295.0) return std::nullopt;
  return static_cast<std::uint32_t>(std::round(value));
}

struct RootAttributes {
  bool seen_root = false;
  bool is_svg = false;
  std::optional<std::string> width, height, view_box;
};

// With the parser as the handler's argument, the handler can stop it at the root.
void XMLCALL on_start(void* parser_arg, const XML_Char* name, const XML_Char** attributes) {
  const auto parser = static_cast<XML_Parser>(parser_arg);
  auto& root = *static_cast<RootAttributes*>(XML_GetUserData(parser));
  root.seen_root = true;
  const std::string_view tag = name;
  const std::size_t colon = tag.find(':');
  // A namespace prefix is dropped before comparing, so "svg:svg" counts as well as "svg".
  root.is_svg = (colon == std::string_view::npos ? tag : tag.substr(colon + 1)) == "svg";
  // Expat passes names and values in turn, ended by a null pointer. The strings are its own and
  // last only for this call, so the values are copied.
  for (const XML_Char** pair = attributes; *pair != nullptr; pair += 2) {
    const std::string_view key = pair[0];
    if (key == "width") root.width = pair[1];
    if (key == "height") root.height = pair[1];
    if (key == "viewBox") root.view_box = pair[1];
  }
  XML_StopParser(parser, XML_FALSE);
}

// Only the root's start tag is read. Expat never fetches external entities, and its guard against
// entity expansion bombs stays on; the text is at most a MiB anyway.
std::optional<RootAttributes> root_attributes(std::string_view text) {
  const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"),
                                                                              &XML_ParserFree);
  if (!parser) return std::nullopt;
  RootAttributes root;
  XML_SetUserData(parser.get(), &root);
  XML_UseParserAsHandlerArg(parser.get());
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetStartElementHandler(parser.get(), on_start);
  // The result is ignored on purpose: stopping in on_start makes XML_Parse report an error even
  // when the root was read.
  XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE);
  if (!root.seen_root || !root.is_svg) return std::nullopt;
  return root;
}

}  // namespace

std::optional<PixelSize> svg_text_size(std::string_view text) {
  auto root = root_attributes(text);
  if (!root) return std::nullopt;
  // A viewBox that cannot be read counts as a missing one, which matters only if width or height
  // is missing too.
  const std::optional<ViewBox> box = root->view_box ? view_box(*root->view_box) : std::nullopt;
  std::optional<double> width, height;
  // A width or height that is present but unreadable ends the search; the viewBox does not stand
  // in for it.
  if (root->width && !(width = css_px(*root->width))) return std::nullopt;
  if (root->height && !(height = css_px(*root->height))) return std::nullopt;
  if ((!width || !height) && !box) return std::nullopt;
  // The check above guarantees a box here. Width 200 with the viewBox "0 0 100 50" gives the
  // height 200 * 50 / 100 = 100.
  if (width && !height) height = *width * box->height / box->width;
  if (!width && height) width = *height * box->width / box->height;
  if (!width && !height) width = box->width, height = box->height;
  const auto w = whole_pixels(*width), h = whole_pixels(*height);
  if (!w || !h) return std::nullopt;
  return PixelSize{*w, *h};
}

std::optional<PixelSize> svg_root_size(const std::filesystem::path& path, bool compressed) {
  auto file = lv_base::RegularFile::open(path);
  if (!file) return std::nullopt;
  auto bytes = compressed ? read_gzip(*file) : read_plain(*file);
  if (!bytes) return std::nullopt;
  return svg_text_size(lv_base::utf8::lossy(*bytes));
}

}  // namespace lv_folder::dimensions
