#include "lv_record/x11_cursor.hpp"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace lv_record {
namespace {

// The names programs ask the theme for: the X core names and the CSS names that toolkits use today.
constexpr const char* kCursorNames[] = {
    "left_ptr", "default", "arrow", "top_left_arrow", "xterm", "text", "hand1", "hand2", "pointer",
    "watch", "wait", "left_ptr_watch", "progress", "crosshair", "cross", "tcross", "fleur", "move",
    "all-scroll", "sb_h_double_arrow", "sb_v_double_arrow", "h_double_arrow", "v_double_arrow",
    "col-resize", "row-resize", "ew-resize", "ns-resize", "nesw-resize", "nwse-resize", "size_hor",
    "size_ver", "size_bdiag", "size_fdiag", "top_left_corner", "top_right_corner", "bottom_left_corner",
    "bottom_right_corner", "top_side", "bottom_side", "left_side", "right_side", "nw-resize", "ne-resize",
    "sw-resize", "se-resize", "n-resize", "s-resize", "w-resize", "e-resize", "question_arrow", "help",
    "not-allowed", "crossed_circle", "forbidden", "no-drop", "grab", "grabbing", "openhand", "closedhand",
    "dnd-move", "dnd-copy", "copy", "alias", "context-menu", "cell", "vertical-text", "zoom-in",
    "zoom-out", "pencil", "draft", "X_cursor"};

// The themes are drawn for 24 pixels at 96 dots per inch.
constexpr double kThemeSize = 24;

class Display {
 public:
  Display() : display_(XOpenDisplay(nullptr)) {}
  ~Display() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  ::Display* get() const { return display_; }

 private:
  ::Display* display_;
};

class X11CursorSize final : public CursorSize {
 public:
  std::optional<double> standard() override {
    Display display;
    if (display.get() == nullptr) return std::nullopt;
    const char* dpi_text = XGetDefault(display.get(), "Xft", "dpi");
    double dpi = 0;
    if (dpi_text != nullptr) std::from_chars(dpi_text, dpi_text + std::strlen(dpi_text), dpi);
    return std::isfinite(dpi) && dpi > 0 ? std::round(kThemeSize * dpi / 96) : kThemeSize;
  }

  std::optional<double> current() override {
    Display display;
    if (display.get() == nullptr) return std::nullopt;
    const int size = XcursorGetDefaultSize(display.get());
    if (size <= 0) return std::nullopt;
    return double(size);
  }

  bool apply(double size) override {
    Display display;
    if (display.get() == nullptr || !std::isfinite(size) || size < 1 || size > 1024) return false;
    // The server drops a changed cursor's new image when the connection that made it closes, which
    // would leave every window without a pointer; kept, it also outlives a crash, until the next
    // start puts the user's size back from the marker.
    XSetCloseDownMode(display.get(), RetainPermanent);
    const char* theme = XcursorGetTheme(display.get());
    bool changed = false;
    for (const char* name : kCursorNames) {
      XcursorImages* images = XcursorLibraryLoadImages(name, theme, int(std::lround(size)));
      if (images == nullptr) continue;
      const Cursor cursor = XcursorImagesLoadCursor(display.get(), images);
      XcursorImagesDestroy(images);
      if (cursor == None) continue;
      XFixesChangeCursorByName(display.get(), cursor, name);
      XFreeCursor(display.get(), cursor);
      changed = true;
    }
    XSync(display.get(), False);
    return changed;
  }
};

}  // namespace

std::unique_ptr<CursorSize> x11_cursor_size() {
  Display display;
  int event_base = 0, error_base = 0;
  if (display.get() == nullptr || !XFixesQueryExtension(display.get(), &event_base, &error_base)) return nullptr;
  return std::make_unique<X11CursorSize>();
}

}  // namespace lv_record
