/*
 * Assembles the shared updater state from the shell settings and the running installation, and
 * turns update failures into command errors. A copy that may not update itself still gets an
 * updater: the reason takes the installation's place as an error text.
 */
#include "support/updater.hpp"

#include "lv_base/utf8.hpp"
#include "lv_shell/config.hpp"
#include "support/logging.hpp"

namespace lv_app_lib::support {

std::shared_ptr<Updater> updater_of_this_build() {
  const auto& settings = lv_shell::updater_settings();
  auto installation = running_installation();
  if (installation) {
    if (auto allowed = check_self_update(*installation, system_places()); !allowed) {
      installation = std::unexpected(allowed.error());
    }
  }
  // With a blank key the reason is not logged; the updater still carries it.
  if (!installation && updates_configured(settings.pubkey)) {
    logger_for(support_target)->info("updates are off: {}", installation.error());
  }
  return std::make_shared<Updater>(
      UpdaterSetup{settings.endpoints, settings.pubkey, std::string(lv_shell::identity().version), {}},
      std::move(installation));
}

bool updates_configured(std::string_view pubkey) { return !lv_base::utf8::trim_white_space(pubkey).empty(); }

CmdError update_error(std::string failure) {
  logger_for(support_target)->warn("update failed: {}", failure);
  return CmdError{ErrorCode::unavailable, std::move(failure)};
}

}  // namespace lv_app_lib::support
