#pragma once
// stack.xml read as a stream of start and end tags with expat, so that memory stays small whatever
// the text holds: nothing is kept but what the handler keeps.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "lv_ora/document.hpp"

namespace lv_ora::detail {

class XmlEvents {
 public:
  virtual ~XmlEvents() = default;
  // `attributes` holds name and value in turn, ending with a null pointer; the values are normalised
  // (references resolved, white space characters made spaces). An error ends the reading with it;
  // false ends it early with success.
  virtual std::expected<bool, OraError> start(std::string_view tag, const char* const* attributes) = 0;
  // An empty-element tag gives a start and then an end.
  virtual void end() = 0;
};

// Refuses text that is not UTF-8 or not well-formed XML, and a document type declaration with an
// internal subset or an external identifier: entities are never expanded, so a document that
// declares any cannot be read faithfully (and a "billion laughs" one is turned away before any work).
std::expected<void, OraError> read_xml_events(std::span<const std::uint8_t> text, XmlEvents& events);

// The text after the first ":" of a tag name, or the whole name.
std::string_view local_name(std::string_view tag);

// " 640 " and "+640" read as 640; anything but optional white space around an optional "+" and
// decimal digits that fit in 32 bits is none.
std::optional<std::uint32_t> parse_u32(std::string_view text);

std::string_view trim(std::string_view text);

}  // namespace lv_ora::detail
