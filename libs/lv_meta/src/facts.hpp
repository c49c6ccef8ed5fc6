#pragma once
// The field-level rules that turn EXIF fields into the facts of a picture and the lines of its entry
// list. Every rule answers none for a field of the wrong type or a value out of range.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lv_meta/metadata.hpp"
#include "lv_meta/record.hpp"

namespace lv_meta {

// UTF-8 with each malformed byte as U+FFFD, without NULs and white space at either end.
std::string clean_text(std::string_view bytes);

// The cleaned strings of an ASCII field that are not empty, joined with ", "; none when none is left.
std::optional<std::string> ascii_value(const Field& field);

// "1/{} s" below a second, else the seconds to a tenth without trailing zeros; none for a zero part.
std::optional<std::string> exposure_text(const Field& field);

// "Fired" or "Did not fire" with the mode and red-eye reduction, or "No flash function".
std::optional<std::string> flash_text(const Field& field);

// "YYYY-MM-DDTHH:MM:SS" from an EXIF date ("2021:06:01 14:03:59", "2021-06-01T14:03:59.120").
std::optional<std::string> parse_exif_date(std::string_view text);

// The date taken, from the first of the original, digitized and file dates that holds text, with its
// recorded offset when that is of the form "+02:00".
std::optional<std::string> date_taken(const Record& record);

std::optional<Gps> gps(const Record& record);

// Dots per inch, horizontal and vertical.
std::optional<std::pair<float, float>> dpi(const Record& record);

// The field as a line of the entry list; a text over 256 characters is shown as its byte count.
Entry entry(const Field& field);

}  // namespace lv_meta
