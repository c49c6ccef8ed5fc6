#include "lv_base/json_write.hpp"

#include <nlohmann/json.hpp>

namespace lv_base::json {

std::string to_compact_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace lv_base::json
