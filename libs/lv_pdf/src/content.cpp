#include "content.hpp"

#include <charconv>
#include <memory>
#include <optional>
#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <vector>

namespace lv_pdf {
namespace {

void append_stream(std::string& content, QPDFObjectHandle stream) {
  if (!stream.isStream()) return;
  std::shared_ptr<Buffer> data;
  try {
    data = stream.getStreamData(qpdf_dl_generalized);
  } catch (const std::exception&) {
    data = stream.getRawStreamData();
  }
  if (!content.empty()) content += '\n';
  content.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

}  // namespace

std::string page_content(QPDFObjectHandle page) {
  QPDFObjectHandle contents = page.getKey("/Contents");
  const std::vector<QPDFObjectHandle> streams =
      contents.isArray() ? contents.getArrayAsVector() : std::vector<QPDFObjectHandle>{contents};
  std::string content;
  for (QPDFObjectHandle stream : streams) {
    try {
      append_stream(content, stream);
    } catch (const std::exception&) {
      // A stream whose raw bytes cannot be read either adds nothing.
    }
  }
  return content;
}

Nesting nesting(std::string_view content) {
  // The tokenizer only reads: the buffer borrows the content's bytes instead of copying them.
  Buffer bytes(reinterpret_cast<unsigned char*>(const_cast<char*>(content.data())), content.size());
  auto source = std::make_shared<BufferInputSource>("content", &bytes);
  QPDFTokenizer tokenizer;
  tokenizer.allowEOF();
  Nesting result{.complete = content.size()};
  std::size_t depth = 0;
  // What had been read when the open inline image began at its BI: where the content is cut back to
  // when the image never ends.
  std::optional<Nesting> before_image;
  const auto reached_end = [&] { return static_cast<std::size_t>(source->tell()) >= content.size(); };
  while (true) {
    const QPDFTokenizer::Token token = tokenizer.readToken(source, "content", true);
    const auto type = token.getType();
    if (type == QPDFTokenizer::tt_eof) break;
    if (type == QPDFTokenizer::tt_bad && reached_end()) {
      // A string cut short by the end of the content: everything from its start would be read into it.
      result.complete = static_cast<std::size_t>(source->getLastOffset());
      break;
    }
    if (type != QPDFTokenizer::tt_word) continue;
    const std::string& word = token.getValue();
    if (word == "q") {
      ++depth;
    } else if (word == "Q") {
      depth > 0 ? --depth : ++result.unopened;
    } else if (word == "BI") {
      before_image = Nesting{result.unopened, depth, static_cast<std::size_t>(source->getLastOffset())};
    } else if (word == "ID" && before_image) {
      // Inline image data is bytes, not operators: skip it up to its EI, from after the one white-space
      // byte that ends ID.
      char white_space = 0;
      source->read(&white_space, 1);
      tokenizer.expectInlineImage(source);
      if (tokenizer.readToken(source, "content", true).getType() == QPDFTokenizer::tt_bad && reached_end()) {
        return *before_image;
      }
      before_image.reset();
    }
  }
  result.unclosed = depth;
  return result;
}

std::string wrapped_content(std::string_view content, std::string_view above) {
  const Nesting n = nesting(content);
  std::string out;
  out.reserve(content.size() + 4 + 2 * (n.unopened + n.unclosed + 2) + above.size());
  out += "q\n";
  for (std::size_t i = 0; i < n.unopened; ++i) out += "q\n";
  // A viewer draws nothing of a token that never ends; left in, it would take in all that follows.
  out += content.substr(0, n.complete);
  out += '\n';
  // The extra q's absorb the content's unopened Q's, so only its unclosed q's are left to close.
  for (std::size_t i = 0; i < n.unclosed; ++i) out += "Q\n";
  out += "Q\n";
  out += above;
  return out;
}

std::string content_number(double value) {
  // -0 would read back the same, but is noise in a content stream.
  if (value == 0) value = 0;
  char text[512];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
  return std::string(text, end);
}

}  // namespace lv_pdf
