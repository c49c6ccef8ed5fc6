/*
 * Supplies the fixed identity and addresses of the program, the starting configuration of its
 * windows and the content-security policy of its pages. The window builders set only what differs
 * from the defaults of WindowConfig, so a caller can adjust the returned copy before creating the
 * window.
 */
#include "lv_shell/config.hpp"

#include <fmt/format.h>

namespace lv_shell {

const Identity& identity() {
  static constexpr Identity value{
      .product_name = "Lorvane",
      .version = "0.1.3",
      .identifier = "app.lorvane.Lorvane",
      .package_name = "lv-app",
  };
  return value;
}

WindowConfig window_config(std::string label) {
  WindowConfig config;
  config.label = std::move(label);
  config.title = std::string(identity().product_name);
  return config;
}

WindowConfig main_window_config() { return window_config("main"); }

// Carrying a `floating` value is what makes the window code keep it above others, refuse it focus
// and add `root_classes` to the page's root element.
WindowConfig floating_window_config(std::string label, std::string title, std::vector<std::string> root_classes) {
  WindowConfig config;
  config.label = std::move(label);
  config.title = std::move(title);
  // Sized once built, to the area it floats over.
  config.width = config.height = config.min_width = config.min_height = 1;
  config.floating = WindowConfig::Floating{std::move(root_classes)};
  return config;
}

std::string_view site_origin() { return LV_SITE_ORIGIN; }

const UpdaterSettings& updater_settings() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const UpdaterSettings value{{std::string(LV_SITE_ORIGIN) + "/download/latest.json"}, LV_UPDATER_PUBKEY};
  return value;
}

std::string content_security_policy(const PolicyOrigins& origins) {
  // Each custom scheme is named in both forms a webview may use for it: the scheme itself and
  // http://<scheme>.localhost.
  std::string media_extra = origins.media_origin.empty() ? "" : " " + origins.media_origin;
  // The leading blank separates the origin from the source before it; an empty origin adds
  // nothing. The media origin goes into both media-src and connect-src, the site origin into
  // connect-src only.
  std::string site_extra = origins.site_origin.empty() ? "" : " " + origins.site_origin;
  return fmt::format(
      "default-src 'self'; "
      "img-src 'self' data: blob: lv: http://lv.localhost asset: http://asset.localhost; "
      "media-src 'self' blob: asset: http://asset.localhost{0}; "
      "connect-src 'self' ipc: http://ipc.localhost lv: http://lv.localhost{1}{0}; "
      "style-src 'self' 'unsafe-inline'",
      media_extra, site_extra);
}

}  // namespace lv_shell
