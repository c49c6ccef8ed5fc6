// lv-test-window TITLE CLASS WIDTH HEIGHT X Y: one plain window of another process for the window
// list tests, with a known title, class and process id, painted flat grey by the server itself. It
// lives until it is killed or its window is destroyed.

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return a;
}

void put(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, int format, std::uint32_t count,
         const void* data) {
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, std::uint8_t(format), count, data);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fputs("usage: lv-test-window TITLE CLASS WIDTH HEIGHT X Y\n", stderr);
    return 2;
  }
  const std::string title = argv[1], wm_class = std::string("lvtest") + '\0' + argv[2] + '\0';
  const auto width = std::uint16_t(std::atoi(argv[3])), height = std::uint16_t(std::atoi(argv[4]));
  const auto x = std::int16_t(std::atoi(argv[5])), y = std::int16_t(std::atoi(argv[6]));
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) return 3;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t w = xcb_generate_id(c);
  const std::uint32_t values[] = {0x808080, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, x, y, width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
  put(c, w, atom(c, "_NET_WM_NAME"), utf8, 8, std::uint32_t(title.size()), title.data());
  put(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, std::uint32_t(title.size()), title.data());
  put(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, std::uint32_t(wm_class.size()), wm_class.data());
  const std::uint32_t pid = std::uint32_t(::getpid());
  put(c, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
  // WM_NORMAL_HINTS with user-given position and size, so that the window manager keeps both.
  std::uint32_t hints[18] = {};
  hints[0] = 1 | 2;  // USPosition | USSize
  hints[1] = std::uint32_t(x), hints[2] = std::uint32_t(y), hints[3] = width, hints[4] = height;
  put(c, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  xcb_map_window(c, w);
  xcb_flush(c);
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    const bool destroyed = (event->response_type & 0x7f) == XCB_DESTROY_NOTIFY;
    std::free(event);
    if (destroyed) break;
  }
  xcb_disconnect(c);
  return 0;
}
