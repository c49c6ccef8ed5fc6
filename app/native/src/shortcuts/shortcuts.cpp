/*
 * Registers the configured accelerators with the system and turns presses into window events.
 * `setup` opens the registry, applies the stored or default accelerators and publishes the outcome
 * with `set_state`; `handle_shortcut` later matches presses against that outcome. The studio key
 * and a held Escape live outside that state, so `apply`, which clears the whole registry, puts
 * them back itself.
 */
#include "shortcuts/shortcuts.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "lv_app_lib/session.hpp"
#include "lv_base/json_write.hpp"
#include "windows/document_windows.hpp"

namespace lv_app_lib::shortcuts {
namespace {

// On this system every capture mode can be recorded without asking for a permission: a record key
// leaves the window where it is. A capture key brings it forward.
bool may_bring_forward(const KeyFacts& key) { return !key.record; }

// A query that fails counts as in sight: only a definite answer of hidden or minimised makes the
// window come forward.
void bring_forward_if_out_of_sight(windows::WindowHost& host, const std::string& label) {
  auto visible = host.is_visible(label);
  auto minimized = host.is_minimized(label);
  const bool hidden = visible && !*visible;
  if (hidden || (minimized && *minimized)) windows::reveal(host, label);
}

}  // namespace

// Hands out a copy, so the lock is released before the caller looks at it and a later `set_state`
// cannot change it underneath.
ShortcutState Shortcuts::state() const {
  std::lock_guard lock(state_mutex_);
  return state_;
}

void Shortcuts::set_state(ShortcutState state) {
  std::lock_guard lock(state_mutex_);
  state_ = std::move(state);
}

ShortcutState Shortcuts::apply(const CaptureShortcuts& shortcuts) {
  ShortcutState out{shortcuts, {}};
  // A failed clearing is only logged. Registration goes on, and an accelerator that is refused
  // ends up in the errors of its own key.
  if (auto cleared = registry_->unregister_all(); !cleared) {
    spdlog::warn("global shortcuts: unregister_all failed: {}", cleared.error());
  }
  for (const auto& [key, accelerator] : entries(shortcuts)) {
    if (!accelerator) continue;
    auto parsed = lv_shell::parse_shortcut(*accelerator);
    if (!parsed) {
      out.errors.push_back({key, *accelerator, parsed.error()});
      continue;
    }
    // No duplicate check here: the registry refuses a shortcut it holds already.
    if (auto registered = registry_->register_shortcut(*parsed); !registered) {
      out.errors.push_back({key, *accelerator, registered.error()});
    }
  }
  // `unregister_all` dropped the live-drawing key too. It returns after the configured keys, so a
  // configured key with the same accelerator is registered first.
  if (studio_on()) set_studio_shortcut(true);
  // A pick under way keeps its Escape.
  if (auto escape = lv_shell::parse_shortcut("Escape"); escape_ && escape) (void)registry_->register_shortcut(*escape);
  return out;
}

void Shortcuts::set_studio_shortcut(bool on) {
  // The flag is set before registration and stays on even if that fails, so the next `apply` tries
  // again.
  studio_on_.store(on);
  auto parsed = lv_shell::parse_shortcut(studio_accelerator);
  if (!parsed) return;
  auto done = on ? registry_->register_shortcut(*parsed) : registry_->unregister(*parsed);
  if (!done) spdlog::warn("studio shortcut ({}) on={}: {}", studio_accelerator, on, done.error());
}

std::expected<void, std::string> Shortcuts::hold_escape(std::function<void()> on_press) {
  auto escape = lv_shell::parse_shortcut("Escape");
  if (!escape) return std::unexpected(escape.error());
  if (auto held = registry_->register_shortcut(*escape); !held) return held;
  // Stored only once the key is held: after a failure `escape_` is unchanged, and `apply` and
  // `escape_pressed` take a non-empty `escape_` to mean that a pick is under way.
  escape_ = std::move(on_press);
  return {};
}

void Shortcuts::let_escape_go() {
  escape_ = nullptr;
  if (auto escape = lv_shell::parse_shortcut("Escape")) (void)registry_->unregister(*escape);
}

bool Shortcuts::escape_pressed(const lv_shell::Shortcut& fired) const {
  auto escape = lv_shell::parse_shortcut("Escape");
  // Shortcuts are compared by id, not by text. Without a handler the press is left to the other
  // matches in `handle_shortcut`.
  if (!escape_ || !escape || escape->id() != fired.id()) return false;
  escape_();
  return true;
}

void handle_shortcut(const Shortcuts& shortcuts, windows::WindowHost& host, const windows::WindowsState& windows,
                     const lv_shell::Shortcut& fired, lv_shell::KeyState state) {
  if (state != lv_shell::KeyState::pressed) return;
  // The held Escape comes first, then the studio key, then the configured keys. Each match ends
  // the handling, so one press has one effect.
  if (shortcuts.escape_pressed(fired)) return;
  if (shortcuts.studio_on()) {
    auto studio = lv_shell::parse_shortcut(studio_accelerator);
    if (studio && studio->id() == fired.id()) {
      (void)host.emit("rec-bar", "studio-toggle-draw", "null");
      return;
    }
  }
  const ShortcutState current = shortcuts.state();
  std::optional<ShortcutKey> matched;
  for (const auto& [key, accelerator] : entries(current.shortcuts)) {
    // A key whose registration failed must not claim a press. If region and window share an
    // accelerator, window is refused as a duplicate and listed in the errors, so the press belongs
    // to region.
    const bool failed = std::ranges::any_of(current.errors, [key](const ShortcutError& e) { return e.key == key; });
    if (failed || !accelerator) continue;
    auto parsed = lv_shell::parse_shortcut(*accelerator);
    if (parsed && parsed->id() == fired.id()) {
      matched = key;
      break;
    }
  }
  if (!matched) return;
  auto label = windows::focused_window(host, windows);
  // Without a focused document window there is nobody to send the event to, and the press is
  // dropped.
  if (!label) return;
  const KeyFacts& key = facts(*matched);
  if (may_bring_forward(key)) bring_forward_if_out_of_sight(host, *label);
  lv_base::json::Json payload = lv_base::json::Json::object();
  payload["mode"] = std::string(key.mode);
  (void)host.emit(*label, key.record ? "record-shortcut" : "capture-shortcut", lv_base::json::to_compact_text(payload));
}

std::expected<void, lv_shell::ShellError> setup(AppHandle& app, ManagedStates& states) {
  auto host = states.get<windows::WindowHost>();
  auto windows = states.get<windows::WindowsState>();
  if (!host || !windows) return std::unexpected(lv_shell::ShellError{"the window subsystem is not set up"});
  // The handler reaches the state through a weak link: the registry that calls it is owned by it.
  auto link = std::make_shared<std::weak_ptr<Shortcuts>>();
  // The callback is needed to open the registry, and the registry to build `Shortcuts`, so the
  // link starts empty and is filled below. A press arriving before that finds nothing to lock and
  // is ignored.
  auto registry = lv_shell::open_global_shortcuts([link, host, windows](const lv_shell::Shortcut& fired,
                                                                         lv_shell::KeyState state) {
    if (auto shortcuts = link->lock()) handle_shortcut(*shortcuts, *host, *windows, fired, state);
  });
  if (!registry) return std::unexpected(registry.error());
  auto shortcuts = std::make_shared<Shortcuts>(std::move(*registry));
  *link = shortcuts;
  states.manage(shortcuts);

  CaptureShortcuts configured = default_shortcuts();
  if (auto stored = session::pref_value(app, preference_key)) {
    CaptureShortcuts read;
    // The stored value is read into a separate object, so an unreadable one leaves the defaults in
    // `configured` whole.
    if (read_json(*stored, read, {})) configured = std::move(read);
  }
  ShortcutState result = shortcuts->apply(configured);
  for (const ShortcutError& error : result.errors) {
    spdlog::warn("capture shortcut {} ({}) not registered: {}", facts(error.key).log_name, error.accelerator,
                 error.message);
  }
  // `apply` does not store its outcome itself. Until this call the state holds no accelerators,
  // and no press can match a configured key.
  shortcuts->set_state(std::move(result));
  return {};
}

}  // namespace lv_app_lib::shortcuts
