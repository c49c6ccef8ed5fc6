#include "lv_x11/ewmh_windows.hpp"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lv_base/utf8.hpp"
#include "lv_capture/window_waits.hpp"

namespace lv_x11 {
namespace {

using lv_capture::CaptureError;
using lv_capture::RawWindow;
using lv_capture::WindowInfo;

// A client list longer than this is not a desktop anyone picks from; the rest is ignored.
constexpr std::size_t kMaxWindows = 4096;
// Titles and class names beyond this are cut: they only label a picker entry.
constexpr std::uint32_t kMaxTextWords = 1024;
// X geometry is 16-bit.
constexpr double kMaxSide = 32767;
// How long a window manager may take to carry out a move, as the waits allow it.
constexpr std::chrono::seconds kMoveTakesAtMost{2};

template <typename T>
struct FreeReply {
  void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply<T>>;

// What the X server answered for one property; empty when the window or the property is not there.
struct Property {
  Reply<xcb_get_property_reply_t> reply;
  std::string_view bytes() const {
    if (!reply) return {};
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            std::size_t(xcb_get_property_value_length(reply.get()))};
  }
  // The 32-bit items (cardinals, atoms, windows) it holds.
  std::vector<std::uint32_t> words() const {
    if (!reply || reply->format != 32) return {};
    const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {first, first + xcb_get_property_value_length(reply.get()) / 4};
  }
};

// WM_NAME and WM_CLASS are Latin-1 by the old conventions, though many programs put UTF-8 there.
std::string as_utf8(std::string_view text) {
  if (lv_base::utf8::is_valid(text)) return std::string(text);
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      out.push_back(char(0xc0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3f)));
    }
  }
  return out;
}

// Every request for one window is sent before any answer is awaited: one round trip for the lot.
struct WindowQuery {
  xcb_window_t window = 0;
  xcb_get_window_attributes_cookie_t attributes{};
  xcb_get_geometry_cookie_t geometry{};
  xcb_translate_coordinates_cookie_t origin{};
  xcb_get_property_cookie_t pid{}, wm_class{}, net_name{}, wm_name{}, opacity{}, type{}, state{};
};


}  // namespace

struct EwmhWindows::Connection {
  xcb_connection_t* connection = nullptr;
  xcb_ewmh_connection_t ewmh{};
  bool ready = false;
  int screen_number = 0;
  xcb_window_t root = 0;
  xcb_atom_t opacity = XCB_ATOM_NONE;
  // The content position each window was last asked to take through this connection, and when.
  struct AskedPosition {
    std::uint32_t x = 0, y = 0;
    std::chrono::steady_clock::time_point when;
  };
  std::unordered_map<xcb_window_t, AskedPosition> asked_positions;

  Connection() {
    connection = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(connection) != 0) return;
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection, &ewmh);
    if (cookies == nullptr || xcb_ewmh_init_atoms_replies(&ewmh, cookies, nullptr) == 0) return;
    root = ewmh.screens[screen_number]->root;
    constexpr std::string_view kOpacity = "_NET_WM_WINDOW_OPACITY";
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(kOpacity.size()), kOpacity.data()), nullptr));
    if (atom) opacity = atom->atom;
    ready = true;
  }
  ~Connection() {
    if (ready) xcb_ewmh_connection_wipe(&ewmh);
    xcb_disconnect(connection);
  }

  bool usable() const { return ready && xcb_connection_has_error(connection) == 0; }

  xcb_get_property_cookie_t ask(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    return xcb_get_property(connection, 0, window, property, type, 0, kMaxTextWords);
  }
  Property answer(xcb_get_property_cookie_t cookie) {
    return {Reply<xcb_get_property_reply_t>(xcb_get_property_reply(connection, cookie, nullptr))};
  }

  WindowQuery query(xcb_window_t window) {
    WindowQuery q;
    q.window = window;
    q.attributes = xcb_get_window_attributes(connection, window);
    q.geometry = xcb_get_geometry(connection, window);
    q.origin = xcb_translate_coordinates(connection, window, root, 0, 0);
    q.pid = ask(window, ewmh._NET_WM_PID, XCB_ATOM_CARDINAL);
    q.wm_class = ask(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    q.net_name = ask(window, ewmh._NET_WM_NAME, ewmh.UTF8_STRING);
    q.wm_name = ask(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
    q.opacity = ask(window, opacity, XCB_ATOM_CARDINAL);
    q.type = ask(window, ewmh._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM);
    q.state = ask(window, ewmh._NET_WM_STATE, XCB_ATOM_ATOM);
    return q;
  }

  // The window as listed, whether it shows; none when it does not exist.
  std::optional<std::pair<RawWindow, bool>> read(const WindowQuery& q) {
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, q.attributes, nullptr));
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, q.geometry, nullptr));
    const Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(connection, q.origin, nullptr));
    const Property pid = answer(q.pid), wm_class = answer(q.wm_class), net_name = answer(q.net_name),
                   wm_name = answer(q.wm_name), alpha = answer(q.opacity), type = answer(q.type),
                   state = answer(q.state);
    if (!attributes || !geometry || !origin) return std::nullopt;
    RawWindow raw;
    raw.id = q.window;
    if (const auto words = pid.words(); !words.empty()) raw.pid = words.front();
    // WM_CLASS is the instance name and then the class name, each ending in a NUL.
    const std::string_view names = wm_class.bytes();
    if (const std::size_t end = names.find('\0'); end != std::string_view::npos) {
      const std::string_view rest = names.substr(end + 1);
      raw.app = as_utf8(rest.substr(0, rest.find('\0')));
    }
    raw.title = net_name.reply && net_name.reply->value_len > 0 && lv_base::utf8::is_valid(net_name.bytes())
                    ? std::string(net_name.bytes())
                    : as_utf8(wm_name.bytes());
    if (const auto words = alpha.words(); !words.empty()) {
      raw.alpha = double(words.front()) / double(std::numeric_limits<std::uint32_t>::max());
    }
    // The translated origin is already the content corner inside the border; the frame the window
    // manager adds is not the window's.
    raw.x = origin->dst_x;
    raw.y = origin->dst_y;
    raw.w = geometry->width;
    raw.h = geometry->height;
    // Without a type a managed window is a normal one; with several, the first is what it is.
    const auto types = type.words();
    raw.ordinary = attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT &&
                   (types.empty() || types.front() == ewmh._NET_WM_WINDOW_TYPE_NORMAL ||
                    types.front() == ewmh._NET_WM_WINDOW_TYPE_DIALOG ||
                    types.front() == ewmh._NET_WM_WINDOW_TYPE_UTILITY);
    const auto states = state.words();
    const bool minimised = std::find(states.begin(), states.end(), ewmh._NET_WM_STATE_HIDDEN) != states.end();
    const bool shows = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !minimised;
    return std::pair{std::move(raw), shows};
  }

  bool exists(std::uint64_t id) {
    if (!usable() || id == 0 || id > std::numeric_limits<xcb_window_t>::max()) return false;
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, xcb_window_t(id)), nullptr));
    return bool(geometry);
  }

  void move_resize(xcb_window_t window, int flags, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    xcb_ewmh_request_moveresize_window(&ewmh, screen_number, window, XCB_GRAVITY_STATIC,
                                       XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                       xcb_ewmh_moveresize_window_opt_flags_t(flags), x, y, w, h);
    xcb_flush(connection);
  }

  std::vector<std::uint32_t> root_atoms(xcb_atom_t property) { return answer(ask(root, property, XCB_ATOM_ATOM)).words(); }
};

EwmhWindows::EwmhWindows() : x_(std::make_unique<Connection>()) {}
EwmhWindows::~EwmhWindows() = default;

std::vector<RawWindow> EwmhWindows::on_screen() {
  if (!x_->usable()) return {};
  // Bottom to top as the window manager stacks them.
  std::vector<std::uint32_t> stacking =
      x_->answer(x_->ask(x_->root, x_->ewmh._NET_CLIENT_LIST_STACKING, XCB_ATOM_WINDOW)).words();
  if (stacking.size() > kMaxWindows) stacking.erase(stacking.begin(), stacking.end() - kMaxWindows);
  std::vector<WindowQuery> queries;
  queries.reserve(stacking.size());
  for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) queries.push_back(x_->query(*it));
  std::vector<RawWindow> windows;
  for (const WindowQuery& q : queries) {
    auto read = x_->read(q);
    if (read && read->second) windows.push_back(std::move(read->first));
  }
  return windows;
}

std::optional<RawWindow> EwmhWindows::by_id(std::uint64_t id) {
  if (!x_->usable() || id == 0 || id > std::numeric_limits<xcb_window_t>::max()) return std::nullopt;
  auto read = x_->read(x_->query(xcb_window_t(id)));
  if (!read) return std::nullopt;
  return std::move(read->first);
}

bool EwmhWindows::resizing_supported() {
  if (!x_->usable()) return false;
  const auto supported = x_->root_atoms(x_->ewmh._NET_SUPPORTED);
  const auto has = [&](xcb_atom_t atom) { return std::find(supported.begin(), supported.end(), atom) != supported.end(); };
  return has(x_->ewmh._NET_MOVERESIZE_WINDOW) && has(x_->ewmh._NET_WM_STATE) &&
         has(x_->ewmh._NET_WM_STATE_FULLSCREEN);
}

namespace {

CaptureError no_display() { return CaptureError::failed("cannot reach the X display"); }

std::uint32_t side(double points) { return std::uint32_t(std::clamp(std::round(points), 1.0, kMaxSide)); }
std::uint32_t coordinate(double points) {
  // The message carries the signed position in an unsigned field.
  return std::uint32_t(std::int32_t(std::clamp(std::round(points), -kMaxSide, kMaxSide)));
}

}  // namespace

// Requests go to the window manager, never to the window itself: a managed window's own configure
// request would be overruled or misread. Static gravity makes x and y those of the content area. A
// resize names the position too: left out, openbox derives it from the frame and shifts the content.
std::expected<void, CaptureError> EwmhWindows::set_size(const WindowInfo& window, double width, double height) {
  if (!x_->usable()) return std::unexpected(no_display());
  const auto id = xcb_window_t(window.id);
  std::optional<std::pair<std::uint32_t, std::uint32_t>> position;
  // A move asked for a moment ago may not have happened yet: the resize must not undo it. An older
  // one has happened, or the user has moved the window since, and the window's place is the truth.
  const auto asked = x_->asked_positions.find(id);
  if (asked != x_->asked_positions.end() && std::chrono::steady_clock::now() - asked->second.when < kMoveTakesAtMost) {
    position = std::pair{asked->second.x, asked->second.y};
  } else if (auto now = by_id(window.id)) {
    position = std::pair{coordinate(now->x), coordinate(now->y)};
  }
  if (!position || !x_->exists(window.id)) return std::unexpected(lv_capture::window_gone());
  x_->move_resize(id, XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y | XCB_EWMH_MOVERESIZE_WINDOW_WIDTH |
                          XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT,
                  position->first, position->second, side(width), side(height));
  return {};
}

std::expected<void, CaptureError> EwmhWindows::set_position(const WindowInfo& window, double x, double y) {
  if (!x_->usable()) return std::unexpected(no_display());
  if (!x_->exists(window.id)) return std::unexpected(lv_capture::window_gone());
  const auto id = xcb_window_t(window.id);
  x_->asked_positions[id] = {coordinate(x), coordinate(y), std::chrono::steady_clock::now()};
  x_->move_resize(id, XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y, coordinate(x), coordinate(y), 0, 0);
  return {};
}

bool EwmhWindows::full_screen(const WindowInfo& window) {
  if (!x_->usable() || !x_->exists(window.id)) return false;
  const auto states =
      x_->answer(x_->ask(xcb_window_t(window.id), x_->ewmh._NET_WM_STATE, XCB_ATOM_ATOM)).words();
  return std::find(states.begin(), states.end(), x_->ewmh._NET_WM_STATE_FULLSCREEN) != states.end();
}

std::expected<void, CaptureError> EwmhWindows::set_full_screen(const WindowInfo& window, bool on) {
  if (!x_->usable()) return std::unexpected(no_display());
  if (!x_->exists(window.id)) return std::unexpected(lv_capture::window_gone());
  xcb_ewmh_request_change_wm_state(&x_->ewmh, x_->screen_number, xcb_window_t(window.id),
                                   on ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE,
                                   x_->ewmh._NET_WM_STATE_FULLSCREEN, XCB_ATOM_NONE, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
  xcb_flush(x_->connection);
  return {};
}

void EwmhWindows::raise(const WindowInfo& window) {
  if (!x_->exists(window.id)) return;
  xcb_ewmh_request_change_active_window(&x_->ewmh, x_->screen_number, xcb_window_t(window.id),
                                        XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME, XCB_WINDOW_NONE);
  xcb_flush(x_->connection);
}

}  // namespace lv_x11
