/*
 * Carries out the operations of a Window, which refers to its window by label and not by pointer.
 * The label is looked up again on each call, so a Window that outlives the real one gets an error,
 * or an empty or false answer, instead of a dangling pointer. Operations that need the native
 * window go through with_window; those that GTK can also apply before the first showing use
 * find_gtk_window alone. Positions and sizes are reported in device pixels but set in logical
 * units, so at scale 2 a reported x of 200 corresponds to set_position with 100.
 */
#include "lv_shell/window.hpp"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>

#include "monitors.hpp"
#include "shell_impl.hpp"

namespace lv_shell {
namespace {

// Null when the label is unknown or when the AppWindow has no GtkWindow, so callers test one
// pointer for both cases.
GtkWindow* find_gtk_window(const Shell::Impl& impl, const std::string& label) {
  detail::AppWindow* window = impl.find_window(label);
  return window ? window->gtk_window() : nullptr;
}

ShellError gone(const std::string& label) { return ShellError{"window " + label + " is gone"}; }

// Calls `work` with the window's GtkWindow and its native window, or fails when either is missing (a
// window not yet shown has no native window).
template <class Work>
auto with_window(const Shell::Impl& impl, const std::string& label, Work work)
    -> std::expected<decltype(work(std::declval<GtkWindow*>(), std::declval<GdkWindow*>())), ShellError> {
  GtkWindow* window = find_gtk_window(impl, label);
  GdkWindow* native = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
  // A label that is not found and a window without a native one give the same error text, so a
  // caller cannot tell them apart by it.
  if (!native) return std::unexpected(gone(label));
  // An expected<void> cannot be built from a void expression, so work that returns nothing is run
  // first and success is returned separately.
  if constexpr (std::is_void_v<decltype(work(window, native))>) {
    work(window, native);
    return {};
  } else {
    return work(window, native);
  }
}

// GTK's scale factor is a whole number, so multiplying logical coordinates by it needs no
// rounding.
int scale_of(GtkWindow* window) { return gtk_widget_get_scale_factor(GTK_WIDGET(window)); }

// X11 coordinates and sizes are 16-bit: a page asking for more gets the most there is, never an
// overflowed conversion.
int whole(double points) { return static_cast<int>(std::lround(std::clamp(points, -32768.0, 32767.0))); }

GdkWindowEdge gdk_edge(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::north: return GDK_WINDOW_EDGE_NORTH;
    case ResizeEdge::north_east: return GDK_WINDOW_EDGE_NORTH_EAST;
    case ResizeEdge::east: return GDK_WINDOW_EDGE_EAST;
    case ResizeEdge::south_east: return GDK_WINDOW_EDGE_SOUTH_EAST;
    case ResizeEdge::south: return GDK_WINDOW_EDGE_SOUTH;
    case ResizeEdge::south_west: return GDK_WINDOW_EDGE_SOUTH_WEST;
    case ResizeEdge::west: return GDK_WINDOW_EDGE_WEST;
    case ResizeEdge::north_west: return GDK_WINDOW_EDGE_NORTH_WEST;
  }
  // Reached only for a value outside the enumeration, since the switch returns for each named
  // edge.
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

// Where the pointer is, in logical root coordinates: the window manager takes over a drag from there.
void pointer_position(GtkWindow* window, int& x, int& y) {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window)));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  // Without a seat or pointer the drag starts from the root origin, so the outputs are never left
  // unset.
  x = y = 0;
  if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
}

// The window manager takes the pointer for the move, so the view never hears the button come up and
// would take the next press for a move of a button still held: it is told of the release here.
void release_button_in(GtkWidget* view) {
  GdkWindow* target = gtk_widget_get_window(view);
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(view));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  // Both are needed to build the event: a view without a native window has nowhere to receive it.
  if (!target || !pointer) return;
  GdkEvent* release = gdk_event_new(GDK_BUTTON_RELEASE);
  // gdk_event_free drops a reference on the event's window, so the event has to own one of its
  // own.
  release->button.window = GDK_WINDOW(g_object_ref(target));
  release->button.send_event = TRUE;
  release->button.time = GDK_CURRENT_TIME;
  release->button.button = GDK_BUTTON_PRIMARY;
  // GDK reports the modifier state as it was just before the event, so a release still shows the
  // first button as held.
  release->button.state = GDK_BUTTON1_MASK;
  // GTK expects a pointer event to name its device, and a newly made event has none.
  gdk_event_set_device(release, pointer);
  double x = 0, y = 0;
  // Coordinates in a button event are relative to its window, unlike the root coordinates that the
  // drag itself starts from.
  gdk_window_get_device_position_double(target, pointer, &x, &y, nullptr);
  release->button.x = x;
  release->button.y = y;
  // Delivered synchronously to the view, so the event can be freed straight afterwards.
  gtk_widget_event(view, release);
  gdk_event_free(release);
}

}  // namespace

bool Window::exists() const { return shell_->impl_->find_window(label_) != nullptr; }

void Window::set_title(const std::string& title) const { shell_->impl_->set_window_title(label_, title); }

// A missing window and an untitled one both read as the empty string; exists() tells them apart.
std::string Window::title() const { return shell_->impl_->window_title(label_).value_or(""); }

void Window::close() const {
  // Destroys the widget directly, without the delete-event that a close from the window manager
  // raises. A window that is already gone is left at that, with no error.
  if (GtkWindow* window = find_gtk_window(*shell_->impl_, label_)) gtk_widget_destroy(GTK_WIDGET(window));
}

std::expected<bool, ShellError> Window::is_focused() const {
  return with_window(*shell_->impl_, label_, [](GtkWindow* window, GdkWindow*) -> bool {
    return gtk_window_is_active(window);
  });
}

std::expected<bool, ShellError> Window::is_full_screen() const {
  return with_window(*shell_->impl_, label_, [](GtkWindow*, GdkWindow* native) -> bool {
    // Reads the state that GDK last learned from the windowing system, so the answer can lag
    // behind a set_full_screen call that has just returned.
    return (gdk_window_get_state(native) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  });
}

std::expected<bool, ShellError> Window::is_visible() const {
  // Does not use with_window: a window that was never shown has no native window, and the right
  // answer for it is false and not an error.
  GtkWindow* window = find_gtk_window(*shell_->impl_, label_);
  if (!window) return std::unexpected(gone(label_));
  return gtk_widget_get_visible(GTK_WIDGET(window)) != FALSE;
}

std::expected<bool, ShellError> Window::is_minimized() const {
  return with_window(*shell_->impl_, label_, [](GtkWindow*, GdkWindow* native) -> bool {
    return (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  });
}

std::expected<double, ShellError> Window::scale_factor() const {
  return with_window(*shell_->impl_, label_,
                     [](GtkWindow* window, GdkWindow*) -> double { return scale_of(window); });
}

std::expected<PixelPoint, ShellError> Window::outer_position() const {
  return with_window(*shell_->impl_, label_, [](GtkWindow* window, GdkWindow* native) {
    GdkRectangle frame{};
    // The frame extents include the title bar and borders that the window manager draws. They come
    // in logical units: a frame at (100, 50) on a scale 2 display is reported as (200, 100).
    gdk_window_get_frame_extents(native, &frame);
    const int scale = scale_of(window);
    return PixelPoint{frame.x * scale, frame.y * scale};
  });
}

std::expected<PixelSize, ShellError> Window::outer_size() const {
  return with_window(*shell_->impl_, label_, [](GtkWindow* window, GdkWindow* native) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(native, &frame);
    const int scale = scale_of(window);
    return PixelSize{frame.width * scale, frame.height * scale};
  });
}

std::expected<PixelSize, ShellError> Window::inner_size() const {
  return with_window(*shell_->impl_, label_, [](GtkWindow* window, GdkWindow*) {
    int width = 0, height = 0;
    // Leaves out the window manager's decorations, which is the difference from outer_size.
    gtk_window_get_size(window, &width, &height);
    const int scale = scale_of(window);
    return PixelSize{width * scale, height * scale};
  });
}

std::expected<PixelPoint, ShellError> Window::inner_position() const {
  return with_window(*shell_->impl_, label_, [](GtkWindow* window, GdkWindow* native) {
    int x = 0, y = 0;
    // The origin of the window's own content in root coordinates, inside any frame that the window
    // manager adds.
    gdk_window_get_origin(native, &x, &y);
    const int scale = scale_of(window);
    return PixelPoint{x * scale, y * scale};
  });
}

std::expected<std::uint64_t, ShellError> Window::native_id() const {
  // Two layers of failure: the outer expected fails when the window is missing, the inner optional
  // is empty when the window exists but is not an X11 one, as under Wayland. Each gets its own
  // error text below.
  auto id = with_window(*shell_->impl_, label_, [](GtkWindow*, GdkWindow* native) -> std::optional<std::uint64_t> {
    // The XID call is valid for X11 windows only, so the backend is checked first.
    if (!GDK_IS_X11_WINDOW(native)) return std::nullopt;
    return std::uint64_t(gdk_x11_window_get_xid(native));
  });
  if (!id) return std::unexpected(id.error());
  if (!*id) return std::unexpected(ShellError{"window " + label_ + " is not an X window"});
  return **id;
}

std::expected<std::optional<Monitor>, ShellError> Window::current_monitor() const {
  return with_window(*shell_->impl_, label_, [](GtkWindow*, GdkWindow* native) -> std::optional<Monitor> {
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(native), native);
    // No monitor is an empty success, kept apart from the error for a missing window.
    if (!monitor) return std::nullopt;
    return detail::monitor_facts(monitor);
  });
}

std::expected<void, ShellError> Window::unminimize() const {
  return with_window(*shell_->impl_, label_, [](GtkWindow* window, GdkWindow*) { gtk_window_deiconify(window); });
}

std::expected<void, ShellError> Window::show() const {
  // Needs just the GtkWindow, since this is the call that can create the native window for the
  // first time.
  GtkWindow* window = find_gtk_window(*shell_->impl_, label_);
  if (!window) return std::unexpected(gone(label_));
  gtk_widget_show(GTK_WIDGET(window));
  return {};
}

std::expected<void, ShellError> Window::hide() const {
  GtkWindow* window = find_gtk_window(*shell_->impl_, label_);
  if (!window) return std::unexpected(gone(label_));
  gtk_widget_hide(GTK_WIDGET(window));
  return {};
}

// Presenting is how GTK asks the window manager for the focus.
std::expected<void, ShellError> Window::focus() const {
  return with_window(*shell_->impl_, label_, [](GtkWindow* window, GdkWindow*) { gtk_window_present(window); });
}

std::expected<void, ShellError> Window::center() const {
  return with_window(*shell_->impl_, label_, [](GtkWindow* window, GdkWindow* native) {
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(native), native);
    // Without a monitor there is nothing to center on: the window stays where it is and the call
    // still succeeds.
    if (!monitor) return;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    GdkRectangle frame{};
    gdk_window_get_frame_extents(native, &frame);
    // Centers in the work area, which leaves out panels and docks, and adds its origin so that the
    // window stays on its own monitor. An 800 by 600 frame in a 1920 by 1050 area starting at (0,
    // 30) goes to (560, 255).
    gtk_window_move(window, area.x + (area.width - frame.width) / 2, area.y + (area.height - frame.height) / 2);
  });
}

std::expected<void, ShellError> Window::set_position(double x, double y) const {
  GtkWindow* window = find_gtk_window(*shell_->impl_, label_);
  if (!window) return std::unexpected(gone(label_));
  gtk_window_move(window, whole(x), whole(y));
  return {};
}

std::expected<void, ShellError> Window::set_size(double width, double height) const {
  GtkWindow* window = find_gtk_window(*shell_->impl_, label_);
  if (!window) return std::unexpected(gone(label_));
  // Without the desktop's frame the window manager grants any size asked for; a window larger than the
  // whole screen shows nothing more and only costs memory (a view 32767 pixels square takes gigabytes).
  GdkWindow* screen = gdk_screen_get_root_window(gtk_widget_get_screen(GTK_WIDGET(window)));
  // At least 1, because GTK does not accept a zero or negative size. The inner max keeps the upper
  // bound from falling below the lower one, which std::clamp does not allow. On a 1920 by 1080
  // root window, a request for 5000 by 0 becomes 1920 by 1.
  gtk_window_resize(window, std::clamp(whole(width), 1, std::max(1, gdk_window_get_width(screen))),
                    std::clamp(whole(height), 1, std::max(1, gdk_window_get_height(screen))));
  return {};
}

std::expected<void, ShellError> Window::set_full_screen(bool full_screen) const {
  GtkWindow* window = find_gtk_window(*shell_->impl_, label_);
  if (!window) return std::unexpected(gone(label_));
  if (full_screen) {
    // This and its counterpart are requests to the window manager; success here means that the
    // request was made.
    gtk_window_fullscreen(window);
  } else {
    gtk_window_unfullscreen(window);
  }
  return {};
}

std::expected<void, ShellError> Window::set_faded(bool faded) const {
  return with_window(*shell_->impl_, label_, [faded](GtkWindow* window, GdkWindow* native) {
    // Fading keeps the window mapped, so is_visible() still answers true while nothing can be
    // seen.
    gtk_widget_set_opacity(GTK_WIDGET(window), faded ? 0.0 : 1.0);
    if (faded) {
      // An empty input region lets clicks pass to whatever lies beneath, so the unseen window does
      // not swallow them.
      cairo_region_t* nothing = cairo_region_create();
      gdk_window_input_shape_combine_region(native, nothing, 0, 0);
      cairo_region_destroy(nothing);
    } else {
      // A null region removes the shape and the whole window takes input again; an empty region
      // would do the opposite.
      gdk_window_input_shape_combine_region(native, nullptr, 0, 0);
    }
  });
}

std::expected<void, ShellError> Window::set_ignores_cursor(bool ignore) const {
  detail::AppWindow* window = shell_->impl_->find_window(label_);
  if (!window || !window->gtk_window()) return std::unexpected(gone(label_));
  window->set_click_through(ignore);
  return {};
}

std::expected<void, ShellError> Window::set_focusable(bool focusable) const {
  GtkWindow* window = find_gtk_window(*shell_->impl_, label_);
  if (!window) return std::unexpected(gone(label_));
  // The first hint covers focus in general, the second whether the window takes focus as it
  // appears; both are set so that they agree.
  gtk_window_set_accept_focus(window, focusable ? TRUE : FALSE);
  gtk_window_set_focus_on_map(window, focusable ? TRUE : FALSE);
  return {};
}

std::expected<void, ShellError> Window::raise() const {
  return with_window(*shell_->impl_, label_, [](GtkWindow*, GdkWindow* native) { gdk_window_raise(native); });
}

// A window manager stacks a transient window above the one it belongs to, and raises the two together.
std::expected<void, ShellError> Window::keep_over(const std::optional<std::string>& base) const {
  GtkWindow* window = find_gtk_window(*shell_->impl_, label_);
  if (!window) return std::unexpected(gone(label_));
  // No base clears an earlier relation, because a null parent makes the window independent again.
  // A base that is named but gone is an error, and the existing relation is left unchanged.
  GtkWindow* under = base ? find_gtk_window(*shell_->impl_, *base) : nullptr;
  if (base && !under) return std::unexpected(gone(*base));
  gtk_window_set_transient_for(window, under);
  return {};
}

std::expected<void, ShellError> Window::start_move_drag() const {
  // May be null here, but with_window then fails before the lambda that uses it can run.
  detail::AppWindow* app_window = shell_->impl_->find_window(label_);
  return with_window(*shell_->impl_, label_, [app_window](GtkWindow* window, GdkWindow*) {
    int x = 0, y = 0;
    pointer_position(window, x, y);
    gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
    release_button_in(GTK_WIDGET(app_window->web_view()));
  });
}

std::expected<void, ShellError> Window::start_resize_drag(ResizeEdge edge) const {
  return with_window(*shell_->impl_, label_, [edge](GtkWindow* window, GdkWindow*) {
    int x = 0, y = 0;
    pointer_position(window, x, y);
    gtk_window_begin_resize_drag(window, gdk_edge(edge), GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
  });
}

}  // namespace lv_shell
