#pragma once
// What the save loop writes at each step, so that the test can tell what a completed save left.

#include <cstdint>
#include <string>
#include <vector>

namespace lv_db::testing {

// Each save names the newest few pictures only, so that older ones are swept as the loop goes on.
inline constexpr std::uint64_t pictures_kept = 3;
inline constexpr std::uint32_t picture_side = 16;

inline std::vector<std::uint8_t> picture_of(std::uint64_t step) {
  std::vector<std::uint8_t> rgba(std::size_t{picture_side} * picture_side * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(step * 31 + i);
  return rgba;
}

inline std::string item_key(std::uint64_t step) { return "item-" + std::to_string(step); }

}  // namespace lv_db::testing
