// The enlarged pointer on a real X server: a window whose themed cursor is the pointer's, made bigger
// for every client by name and given back its size, also from a marker a crashed run left.

#include <gtest/gtest.h>

#include <fstream>

#include "lv_record/x11_cursor.hpp"
#include "lv_test/scratch_dir.hpp"

// Last: Xlib's macros (None, Bool) clash with names in GoogleTest.
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace lv_record {
namespace {

// Another client's window under the pointer, showing the theme's "left_ptr" as that client loaded it.
class CursorScene {
 public:
  CursorScene() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.cursor = XcursorLibraryLoadCursor(display_, "left_ptr");
    window_ = XCreateWindow(display_, RootWindow(display_, screen), 0, 0, unsigned(DisplayWidth(display_, screen)),
                            unsigned(DisplayHeight(display_, screen)), 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWOverrideRedirect | CWCursor, &attributes);
    XMapRaised(display_, window_);
    XWarpPointer(display_, None, window_, 0, 0, 0, 0, 100, 100);
    XSync(display_, False);
  }
  ~CursorScene() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ready() const { return display_ != nullptr; }

  // The width of the pointer as the server shows it now.
  int pointer_width() {
    XSync(display_, False);
    XFixesCursorImage* image = XFixesGetCursorImage(display_);
    if (image == nullptr) return 0;
    const int width = image->width;
    XFree(image);
    return width;
  }

 private:
  Display* display_;
  Window window_ = None;
};

TEST(X11Pointer, BigChangesEveryClientsNamedCursorAndOffGivesItBack) {
  CursorScene scene;
  ASSERT_TRUE(scene.ready());
  auto cursor = x11_cursor_size();
  ASSERT_TRUE(cursor);
  const std::optional<double> own = cursor->current();
  ASSERT_TRUE(own);
  EXPECT_EQ(cursor->standard(), 24.0);
  const int normal = scene.pointer_width();
  ASSERT_GT(normal, 0);

  lv_test::ScratchDir dir;
  BigPointer pointer(*cursor, dir / "lorvane-pointer-scale");
  ASSERT_TRUE(pointer.set_big(true));
  EXPECT_GE(scene.pointer_width(), 2 * normal);
  ASSERT_TRUE(pointer.set_big(false));
  EXPECT_EQ(scene.pointer_width(), normal);

  // A run that crashed while the pointer was big left its marker behind.
  ASSERT_TRUE(cursor->apply(72));
  ASSERT_GE(scene.pointer_width(), 2 * normal);
  std::ofstream(dir / "lorvane-pointer-scale") << *own << "\n";
  BigPointer(*cursor, dir / "lorvane-pointer-scale").restore_left_over();
  EXPECT_EQ(scene.pointer_width(), normal);
  EXPECT_FALSE(std::filesystem::exists(dir / "lorvane-pointer-scale"));
}

}  // namespace
}  // namespace lv_record
