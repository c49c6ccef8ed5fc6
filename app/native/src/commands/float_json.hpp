#pragma once
// A 32-bit float for a JSON answer: widened through its shortest decimal form, so 0.3f is written 0.3
// rather than 0.30000001192092896.

#include <fmt/format.h>

#include <charconv>
#include <string>

namespace lv_app_lib::commands {

inline double shortest_widened(float value) {
  const std::string shortest = fmt::format("{}", value);
  double widened = value;
  std::from_chars(shortest.data(), shortest.data() + shortest.size(), widened);
  return widened;
}

}  // namespace lv_app_lib::commands
