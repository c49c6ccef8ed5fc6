/*
 * Reacts to window events by updating the shared window state and, where needed, the window
 * itself. A move is noted with a generation number and starts a timer; when the timer fires, the
 * state tells whether the window has settled and whether it crossed screens. A settled window that
 * changed screens gets its size nudged, while a scale change nudges at once without waiting for
 * the window to settle. Focus and full-screen changes are handled directly.
 */
#include "windows/window_events.hpp"

#include <string>

namespace lv_app_lib::windows {
namespace {

// The number of screens the window overlaps; 1 when that cannot be told.
int screens_under(WindowHost& host, const std::string& label) {
  auto position = host.outer_position(label);
  auto size = host.outer_size(label);
  if (!position || !size) return 1;
  int count = 0;
  for (const Monitor& monitor : host.monitors()) {
    const lv_shell::PixelRect& screen = monitor.frame;
    // Strict comparisons, so touching edges do not overlap: a window starting at x 1920 is not on
    // a screen that spans 0 to 1920.
    if (screen.position.x < position->x + size->width && position->x < screen.position.x + screen.size.width &&
        screen.position.y < position->y + size->height && position->y < screen.position.y + screen.size.height) {
      ++count;
    }
  }
  return count;
}

// The origin of a monitor's frame serves as the identity of the screen.
std::optional<lv_shell::PixelPoint> screen_origin(WindowHost& host, const std::string& label) {
  auto monitor = host.current_monitor(label);
  if (!monitor || !*monitor) return std::nullopt;
  return (*monitor)->frame.position;
}

// One point wider and back, a little later: the page then lays itself out for the new screen.
void nudge_size(const std::shared_ptr<WindowHost>& host, const std::string& label) {
  auto scale = host->scale_factor(label);
  auto size = host->inner_size(label);
  if (!scale || !size) return;
  // set_size takes logical points: an inner width of 1600 pixels at scale 2 gives 800, so the
  // window goes to 801 and back to 800.
  const double width = size->width / *scale;
  const double height = size->height / *scale;
  host->after(nudge_delay, [host, label, width, height] {
    (void)host->set_size(label, width + 1, height);
    (void)host->set_size(label, width, height);
  });
}

void settle(const std::shared_ptr<WindowHost>& host, const std::shared_ptr<WindowsState>& state,
            const std::string& label, std::uint64_t generation) {
  auto crossed = state->settle(label, generation);
  // No answer means that this timer does not settle the window, so the resting screen stays as it
  // was.
  if (!crossed) return;
  auto origin = screen_origin(*host, label);
  if (!origin) return;
  auto replaced = state->rest_on(label, *origin);
  // Comparing with the screen it rested on before also catches a window that changed screens
  // without a move noted as crossing.
  if (*crossed || (replaced && *replaced != *origin)) nudge_size(host, label);
}

void moved(const std::shared_ptr<WindowHost>& host, const std::shared_ptr<WindowsState>& state,
           const std::string& label) {
  auto origin = screen_origin(*host, label);
  if (!origin) return;
  // A move counts as crossing when the window is off its home screen or overlaps at least two
  // screens at once.
  const bool crossing = state->home_screen(label, *origin) != *origin || screens_under(*host, label) >= 2;
  const std::uint64_t generation = state->note_move(label, crossing);
  host->after(settle_delay, [host, state, label, generation] { settle(host, state, label, generation); });
}

}  // namespace

void on_window_event(const std::shared_ptr<WindowHost>& host, const std::shared_ptr<WindowsState>& state,
                     const lv_shell::WindowEvent& event) {
  const std::string& label = event.label;
  // This and the page replacement come before the recording window check, so they apply to
  // recording windows too.
  if (event.kind == lv_shell::WindowEventKind::destroyed) {
    state->forget(label);
    return;
  }
  if (event.kind == lv_shell::WindowEventKind::page_replaced) {
    // An event sent now would reach no listener: paths wait for the new page's ui_ready.
    state->page_gone(label);
    return;
  }
  if (is_recording_window(label)) return;
  switch (event.kind) {
    case lv_shell::WindowEventKind::moved: moved(host, state, label); return;
    case lv_shell::WindowEventKind::focused: state->set_last_focused(label); return;
    case lv_shell::WindowEventKind::scale_changed: nudge_size(host, label); return;
    case lv_shell::WindowEventKind::full_screen_changed:
      (void)host->emit(label, "fullscreen-changed", event.full_screen ? "true" : "false");
      return;
    case lv_shell::WindowEventKind::page_replaced:
    case lv_shell::WindowEventKind::destroyed: return;
  }
}

}  // namespace lv_app_lib::windows
