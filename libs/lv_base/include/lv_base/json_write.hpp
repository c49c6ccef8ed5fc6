#pragma once
// Writing JSON the way every answer and stored file expects it: keys in the order the record declares
// them (build values as lv_base::json::Json, whose objects keep insertion order), no white space,
// floats in their shortest round-trip form with whole values keeping a fractional part (10.0), and
// non-finite floats as null.

#include <string>

#include "lv_base/json_read.hpp"

namespace lv_base::json {

// Compact JSON text. Never throws: text that is not valid UTF-8 (a file name from an odd file system,
// say) is written with U+FFFD in place of the bad bytes rather than failing the whole answer.
std::string to_compact_text(const Json& value);

// A 32-bit float as a JSON number: the double nearest to its shortest text, so that 2.8f is written 2.8
// rather than 2.799999952316284; null when it is not finite.
Json float_value(float value);

}  // namespace lv_base::json
