/*
 * Pins the program's identity, window defaults and update endpoint, and the exact
 * Content-Security-Policy text built from a pair of origins. The policy tests compare whole
 * strings, so the order of directives, the order of sources and the spacing all count, and a
 * change to any of them has to be made here too.
 */
#include "lv_shell/config.hpp"

#include <gtest/gtest.h>

namespace lv_shell {
namespace {

TEST(Config, IdentityAndMainWindow) {
  EXPECT_EQ(identity().product_name, "Lorvane");
  EXPECT_EQ(identity().version, "0.1.3");
  EXPECT_EQ(identity().identifier, "app.lorvane.Lorvane");
  WindowConfig main = main_window_config();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.title, "Lorvane");
  EXPECT_EQ(main.width, 1280);
  EXPECT_EQ(main.height, 800);
  EXPECT_EQ(main.min_width, 800);
  EXPECT_EQ(main.min_height, 500);
  EXPECT_FALSE(main.system_frame);
  // A label other than "main" still yields a full configuration, with the main window's width and
  // frame setting.
  WindowConfig other = window_config("w4");
  EXPECT_EQ(other.label, "w4");
  EXPECT_EQ(other.width, main.width);
  EXPECT_FALSE(other.system_frame);
}

TEST(Config, TheUpdaterAsksTheSiteOverHttps) {
  const UpdaterSettings& updater = updater_settings();
  // Asserted, not merely expected, because the next lines index element 0.
  ASSERT_EQ(updater.endpoints.size(), 1u);
  EXPECT_EQ(updater.endpoints[0], std::string(site_origin()) + "/download/latest.json");
  // The comparison above follows whatever site_origin() returns, so it would also hold for a plain
  // http origin; the scheme needs its own check.
  EXPECT_TRUE(updater.endpoints[0].starts_with("https://")) << updater.endpoints[0];
}

TEST(Config, ContentSecurityPolicyNamesEachSchemeInBothForms) {
  EXPECT_EQ(content_security_policy({"https://site.example", ""}),
            "default-src 'self'; "
            "img-src 'self' data: blob: lv: http://lv.localhost asset: http://asset.localhost; "
            "media-src 'self' blob: asset: http://asset.localhost; "
            "connect-src 'self' ipc: http://ipc.localhost lv: http://lv.localhost https://site.example; "
            "style-src 'self' 'unsafe-inline'");
}

TEST(Config, ContentSecurityPolicyAdmitsTheMediaServerForMediaAndRequestsOnly) {
  // The second origin goes last in media-src and connect-src, port included, and img-src stays
  // without it.
  EXPECT_EQ(content_security_policy({"https://site.example", "http://127.0.0.1:41234"}),
            "default-src 'self'; "
            "img-src 'self' data: blob: lv: http://lv.localhost asset: http://asset.localhost; "
            "media-src 'self' blob: asset: http://asset.localhost http://127.0.0.1:41234; "
            "connect-src 'self' ipc: http://ipc.localhost lv: http://lv.localhost https://site.example "
            "http://127.0.0.1:41234; "
            "style-src 'self' 'unsafe-inline'");
}

}  // namespace
}  // namespace lv_shell
