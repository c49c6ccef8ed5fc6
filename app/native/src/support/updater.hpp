#pragma once
// The updater as the commands see it: what this build was configured with, where it is installed,
// and the update waiting to be installed.

#include <atomic>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "lv_app_lib/cmd_error.hpp"
#include "support/installation.hpp"
#include "support/pending_update.hpp"
#include "support/update_check.hpp"

namespace lv_app_lib::support {

struct Updater {
  UpdaterSetup setup;
  // The installation an update replaces, or why this copy does not update itself.
  std::expected<Installation, std::string> installation;
  PendingUpdate pending;
  // Set while an update is installed: a second install would race the first for the same folder.
  std::atomic<bool> installing = false;
};

// From the shell configuration, the running program and its installation, with the system's
// certificate authorities. Logs once why this copy does not update itself, when it does not.
std::shared_ptr<Updater> updater_of_this_build();

// True when `pubkey` is not empty once white space is trimmed from both ends.
bool updates_configured(std::string_view pubkey);

// Logs "update failed: {}" and gives code "unavailable" with the failure's text.
CmdError update_error(std::string failure);

}  // namespace lv_app_lib::support
