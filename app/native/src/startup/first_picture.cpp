#include "startup/first_picture.hpp"

#include <sys/stat.h>

namespace lv_app_lib {

void preload_first_picture(AppState& state, const std::vector<std::string>& launch_paths) {
  if (launch_paths.size() != 1) return;
  struct stat info {};
  if (::stat(launch_paths.front().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  // The first view is made beside the full decode: it is shown only until the full picture's tiles are.
  state.first_view.make(launch_paths.front(), lv_engine::DecodeSettings{.max_pixels = state.max_pixels});
  state.preloads.preload_images({launch_paths.front()});
}

}  // namespace lv_app_lib
