#pragma once
// Optional fields reach the front end as JSON null, never as a missing key, so its types stay exact.

#include <nlohmann/json.hpp>
#include <optional>

namespace lv_app_lib {

template <class T>
nlohmann::ordered_json json_or_null(const std::optional<T>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace lv_app_lib
