/*
 * Checks the whole text as UTF-8, then pushes it through expat, whose callbacks pass the tags on
 * to the caller's XmlEvents. A Session on the stack carries the parser, the handler and a possible
 * failure to the callbacks as expat's user data, so it must live as long as the parsing. A
 * callback stops the parser both for an error and for an early finish; read_xml_events tells the
 * two apart by whether a failure was stored.
 */
#include "xml_events.hpp"

#include <expat.h>
#include <fmt/format.h>

#include <charconv>
#include <memory>

#include "utf8_check.hpp"

namespace lv_ora::detail {
namespace {

struct FreeParser {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

struct Session {
  XML_Parser parser;
  XmlEvents& events;
  std::optional<OraError> failure;

  // XML_FALSE makes the stop final, not a pause. The error is kept here because expat itself will
  // only report that parsing was aborted.
  void stop_with(OraError error) {
    failure = std::move(error);
    XML_StopParser(parser, XML_FALSE);
  }
};

void on_start(void* data, const XML_Char* tag, const XML_Char** attributes) {
  auto& session = *static_cast<Session*>(data);
  auto go_on = session.events.start(tag, attributes);
  if (!go_on) {
    session.stop_with(go_on.error());
  } else if (!*go_on) {
    XML_StopParser(session.parser, XML_FALSE);
  }
}

// Can still run once after on_start has stopped the parser, as expat delivers the end of an
// empty-element tag regardless.
void on_end(void* data, const XML_Char*) { static_cast<Session*>(data)->events.end(); }

void on_doctype(void* data, const XML_Char*, const XML_Char* system_id, const XML_Char* public_id,
                int has_internal_subset) {
  if (has_internal_subset != 0 || system_id != nullptr || public_id != nullptr) {
    static_cast<Session*>(data)->stop_with(
        OraError::xml("document type declarations with entities are not supported"));
  }
}

}  // namespace

std::expected<void, OraError> read_xml_events(std::span<const std::uint8_t> text, XmlEvents& events) {
  if (auto fault = utf8_fault(text)) return std::unexpected(OraError::xml(*fault));
  // The encoding is fixed: whatever the declaration claims, the text was checked as UTF-8.
  std::unique_ptr<XML_ParserStruct, FreeParser> parser(XML_ParserCreate("UTF-8"));
  if (!parser) return std::unexpected(OraError::xml("out of memory"));
  Session session{parser.get(), events, std::nullopt};
  XML_SetUserData(parser.get(), &session);
  XML_SetElementHandler(parser.get(), on_start, on_end);
  XML_SetStartDoctypeDeclHandler(parser.get(), on_doctype);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

  // Fed in pieces, as expat takes its length as an int.
  constexpr std::size_t kPiece = 1 << 20;
  std::size_t at = 0;
  XML_Status status = XML_STATUS_OK;
  // The body runs at least once, so empty text still reaches expat as a final piece and is refused
  // for having no element. A text of 2.5 MiB goes in as 1, 1 and 0.5 MiB, with only the last
  // marked final.
  do {
    const std::size_t size = std::min(kPiece, text.size() - at);
    const bool last = at + size == text.size();
    status = XML_Parse(parser.get(), reinterpret_cast<const char*>(text.data() + at), static_cast<int>(size),
                       last ? XML_TRUE : XML_FALSE);
    at += size;
  } while (status == XML_STATUS_OK && at < text.size());

  if (session.failure) return std::unexpected(std::move(*session.failure));
  // An abort with no stored failure means that start returned false, which counts as success.
  if (status == XML_STATUS_ERROR && XML_GetErrorCode(parser.get()) != XML_ERROR_ABORTED) {
    return std::unexpected(OraError::xml(
        fmt::format("{} at line {}, column {}", XML_ErrorString(XML_GetErrorCode(parser.get())),
                    XML_GetCurrentLineNumber(parser.get()), XML_GetCurrentColumnNumber(parser.get()))));
  }
  return {};
}

std::string_view local_name(std::string_view tag) {
  const auto colon = tag.find(':');
  return colon == std::string_view::npos ? tag : tag.substr(colon + 1);
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  // Blank text leaves here, before npos could enter the subtraction below.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  text = trim(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses "640px", the emptiness check a lone "+", and from_chars reports
  // 4294967296 as out of range instead of wrapping it.
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace lv_ora::detail
