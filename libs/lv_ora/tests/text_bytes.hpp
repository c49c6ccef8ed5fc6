#pragma once
// A text's bytes, in the form the readers take them.

#include <cstdint>
#include <span>
#include <string>

namespace lv_ora::test {

inline std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace lv_ora::test
