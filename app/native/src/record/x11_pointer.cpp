/*
 * Reads the pointer's position and its primary button from the X server, as two functions over one
 * shared connection.
 */
#include "record/x11_pointer.hpp"

#include <X11/Xlib.h>

#include <memory>
#include <mutex>

#include "lv_x11/pick_desk.hpp"

namespace lv_app_lib::record {
namespace {

class Connection {
 public:
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (display_) XCloseDisplay(display_);
  }
  // `read(display)`, or `none` when no display answers.
  template <class Read, class Value>
  Value with_display(Read read, Value none) {
    // Held through the read as well, so two threads never use the display at once.
    std::lock_guard lock(mutex_);
    // Opened at the first read and then kept; after a failure the next read tries again.
    if (!display_) display_ = XOpenDisplay(nullptr);
    if (!display_) return none;
    return read(display_);
  }

 private:
  std::mutex mutex_;
  Display* display_ = nullptr;
};

bool primary_down(Display* display) {
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned int mask = 0;
  // XQueryPointer gives False when the pointer is on another X screen, which counts as not
  // pressed.
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &x, &y, &mask)) return false;
  return (mask & Button1Mask) != 0;
}

}  // namespace

X11Pointer x11_pointer() {
  // Both functions share ownership, so the connection closes when the last copy of either is gone.
  auto connection = std::make_shared<Connection>();
  return {[connection] {
            return connection->with_display(lv_x11::pick_pointer, std::optional<lv_record::PointerAt>{});
          },
          [connection] { return connection->with_display(primary_down, false); }};
}

}  // namespace lv_app_lib::record
