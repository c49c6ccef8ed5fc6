#pragma once
// The signed update packages and keys the updater tests share, and the base64 form the updater
// settings carry them in.

#include <cstdint>
#include <filesystem>
#include <string>

#include "lv_base/base64.hpp"

namespace lv_app_lib::testing {

inline const std::filesystem::path update_fixtures = std::filesystem::path(LV_FIXTURES_DIR) / "update";

inline std::string base64_of(const std::string& text) {
  return lv_base::base64_encode({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace lv_app_lib::testing
