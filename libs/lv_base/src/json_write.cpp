/*
 * Writes JSON values on one line, with invalid UTF-8 replaced instead of thrown on, and turns
 * floats into JSON numbers.
 */
#include "lv_base/json_write.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace lv_base::json {

std::string to_compact_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json float_value(float value) {
  if (!std::isfinite(value)) return nullptr;
  // Widened directly, 0.1f would print as 0.10000000149011612; read back from its shortest text it
  // prints as 0.1.
  const std::string shortest = fmt::format("{}", value);
  double widened = value;
  std::from_chars(shortest.data(), shortest.data() + shortest.size(), widened);
  return widened;
}

}  // namespace lv_base::json
