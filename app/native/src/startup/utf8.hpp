#pragma once
// The little UTF-8 that start-up needs: whether bytes are valid text, and trimming white space.

#include <optional>
#include <string_view>

namespace lv_app_lib::utf8 {

bool is_valid(std::string_view text);

// `text` without leading and trailing Unicode white space; none when it is not valid UTF-8.
std::optional<std::string_view> trim(std::string_view text);

}  // namespace lv_app_lib::utf8
