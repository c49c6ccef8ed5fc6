#pragma once
// Loading stack.xml text into a pugixml tree the same way wherever it is read, and reading names and
// attribute values from it as the XML rules want them.

#include <cstdint>
#include <expected>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <string_view>

#include "lv_ora/document.hpp"

namespace lv_ora::detail {

// Refuses text that is not UTF-8, holds a NUL character, is not well-formed XML, or declares a DTD
// with an internal subset: entity declarations are not expanded anywhere, so a document that needs
// them cannot be read faithfully (and a "billion laughs" one is turned away before any work).
std::expected<void, OraError> load_xml(std::span<const std::uint8_t> text, pugi::xml_document& into);

// The text after the first ":" of a tag name, or the whole name.
std::string_view local_name(std::string_view tag);

// The value with character and predefined entity references resolved; any other reference is an
// `Xml` error (no DTD is ever read, so no other entity can be defined).
std::expected<std::string, OraError> attribute_value(const pugi::xml_attribute& attribute);

// " 640 " and "+640" read as 640; anything but optional white space around an optional "+" and
// decimal digits that fit in 32 bits is none.
std::optional<std::uint32_t> parse_u32(std::string_view text);

std::string_view trim(std::string_view text);

}  // namespace lv_ora::detail
