/*
 * Looks for a directory entry named "renderD..." and, finding none, sets a WebKit variable unless
 * it already has a value; a folder that cannot be read counts as having none.
 */
#include "webview_renderer.hpp"

#include <cstdlib>

namespace lv_shell::detail {
namespace {

bool has_render_node(const std::filesystem::path& devices) {
  std::error_code ec;
  for (std::filesystem::directory_iterator entry(devices, ec), end; !ec && entry != end; entry.increment(ec)) {
    if (entry->path().filename().native().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace

void choose_webview_renderer(const std::filesystem::path& devices) {
  if (!has_render_node(devices)) ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

}  // namespace lv_shell::detail
