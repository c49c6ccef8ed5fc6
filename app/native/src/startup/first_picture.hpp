#pragma once
// The picture a launch names, decoded ahead of the page that will ask for it.

#include <string>
#include <vector>

#include "lv_app_lib/app_state.hpp"

namespace lv_app_lib {

// Starts the decodes of the launch's picture and of its fast first view when the launch names exactly
// one regular file: several paths are shown in their sort order, a folder from its listing, so no one
// picture is certain then.
void preload_first_picture(AppState& state, const std::vector<std::string>& launch_paths);

}  // namespace lv_app_lib
