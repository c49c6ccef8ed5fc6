#pragma once
// The sharing services as the front end sees them: the desktop's programs for a type of file, each
// with its title and icon. Pure; any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lv_base/json_read.hpp"
#include "lv_shell/desktop.hpp"

namespace lv_app_lib::desktop {

// Sharing takes pictures: the programs are listed, and looked up by title, for this one type rather
// than for whatever file the page names.
inline constexpr const char* shared_picture_type = "image/png";

// The first program whose title is `title`, byte for byte (letter case and spaces count); none when
// no title matches.
const lv_shell::DesktopApp* first_titled(const std::vector<lv_shell::DesktopApp>& apps, std::string_view title);

// "data:image/png;base64," and the bytes in padded standard base64.
std::string png_data_url(std::span<const std::uint8_t> png);

// [{"title", "icon"}] in the listing's order; "icon" is null for a program without one.
lv_base::json::Json services_json(const std::vector<lv_shell::DesktopApp>& apps);

}  // namespace lv_app_lib::desktop
