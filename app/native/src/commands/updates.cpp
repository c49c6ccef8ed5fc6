/*
 * Tells the page whether updates are possible, looks for a newer release and installs it. A check
 * stores what it found in the pending slot of the shared updater and the install takes it from
 * there, so a successful check has to come first. The waiting work goes through await_job, and
 * failures return to the page as a CmdError. A finished install registers the program to restart
 * and then asks the app to exit.
 */
#include "commands/bodies.hpp"
#include "support/logging.hpp"
#include "support/restart.hpp"
#include "support/update_install.hpp"

namespace lv_app_lib::commands {

Outcome update_supported(Context&, std::shared_ptr<support::Updater> updater) {
  return Json(support::updates_configured(updater->setup.pubkey) && updater->installation.has_value());
}

// The network waits run as blocking jobs: the few task workers are for short bodies.
Outcome update_check(Context& ctx, std::shared_ptr<support::Updater> updater) {
  if (!support::updates_configured(updater->setup.pubkey)) {
    return std::unexpected(CmdError{ErrorCode::unavailable, "updates are not available in this build"});
  }
  if (!updater->installation) return std::unexpected(support::update_error(updater->installation.error()));
  auto checked = ctx.await_job([updater] { return support::check_for_update(updater->setup); });
  // Two layers can fail: this one is the job itself, the next is the check that ran inside it.
  if (!checked) return std::unexpected(checked.error());
  auto& found = *checked;
  if (!found) return std::unexpected(support::update_error(std::move(found.error())));
  if (!*found) {
    // Finding nothing also drops an earlier find, so a later install cannot use a release this
    // check no longer reports.
    updater->pending.replace(std::nullopt);
    return Json(nullptr);
  }
  // Built before the move into pending below, which leaves *found without its contents.
  Json info = support::update_info(**found);
  support::logger_for(support::support_target)->info("update available: {}", support::to_string((*found)->version));
  updater->pending.replace(std::move(*found));
  return info;
}

namespace {

// Holds the updater's one install slot for as long as the install runs.
class InstallSlot {
 public:
  // exchange returns the old value, so of two installs starting together only the one that saw
  // false holds the slot.
  explicit InstallSlot(support::Updater& updater) : updater_(updater), held_(!updater.installing.exchange(true)) {}
  InstallSlot(const InstallSlot&) = delete;
  ~InstallSlot() {
    // A refused slot must leave the flag alone, or a third install could start while the first
    // still runs.
    if (held_) updater_.installing = false;
  }
  bool held() const { return held_; }

 private:
  support::Updater& updater_;
  bool held_;
};

}  // namespace

Outcome update_install(Context& ctx, AppHandle& app, std::shared_ptr<support::Updater> updater) {
  // Checked before the pending update is taken, so a refusal leaves it for a later install.
  if (!updater->installation) return std::unexpected(support::update_error(updater->installation.error()));
  const InstallSlot slot(*updater);
  if (!slot.held()) return std::unexpected(CmdError{ErrorCode::busy, "an update is already being installed"});
  // Taken only once the slot is held, so a busy refusal leaves it pending. A failed install does
  // not put it back; another try needs a new check.
  auto update = updater->pending.take();
  if (!update) return std::unexpected(CmdError::invalid("check for updates first"));
  // A copy, so the package time limit does not carry over to later checks.
  support::HttpsOptions https = updater->setup.https;
  https.time_limit = updater->setup.package_time_limit;
  // The job borrows this function's locals by reference, so they must outlive it.
  auto installed = ctx.await_job([&] {
    return support::install_update(*update, *updater->installation, https,
                                   [&app](std::uint64_t downloaded, std::optional<std::uint64_t> total) {
                                     // A window that is gone misses the event; the download goes on.
                                     (void)app.emit_all("update-progress", support::progress_payload(downloaded, total));
                                   });
  });
  if (!installed) return std::unexpected(installed.error());
  auto& program = *installed;
  if (!program) return std::unexpected(support::update_error(std::move(program.error())));
  support::logger_for(support::support_target)->info("update installed, restarting");
  support::request_restart(std::move(*program));
  app.exit_app(0);
  return Json(nullptr);
}

}  // namespace lv_app_lib::commands
