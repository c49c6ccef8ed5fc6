#pragma once
// The session layer: the workspace database and crash-recovery store opened at start-up and shared
// by the preference, recent-file and recovery commands. Storage that cannot be opened is not fatal:
// the program runs without it and those commands answer as if nothing were stored.

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lv_app_lib/app_handle.hpp"
#include "lv_app_lib/managed_states.hpp"
#include "lv_base/json_read.hpp"

namespace lv_app_lib::session {

struct Inner;

// Registered once by `setup`; `inner` is absent for the whole run when the storage could not be opened.
struct SessionState {
  std::shared_ptr<Inner> inner;
};

// Opens "workspace.db" and the "recovery" store in the application data folder (or logs why it
// cannot), drops recovery sessions older than 30 days and rows whose folder is gone, and registers
// SessionState. Never fails.
void setup(std::expected<std::filesystem::path, std::string> data_dir, ManagedStates& states);

// For native code outside the commands (the global-shortcut settings): the stored value, or none when
// there is none, no storage, or a database failure (logged).
std::optional<lv_base::json::Json> pref_value(AppHandle& app, std::string_view key);
// Failures are logged only.
void set_pref_value(AppHandle& app, std::string_view key, const lv_base::json::Json& value);

// Before a confirmed quit: deletes every recovery session this process owns, so a clean quit leaves
// nothing to recover. Failures are logged only.
void discard_own_recovery(AppHandle& app);

}  // namespace lv_app_lib::session
