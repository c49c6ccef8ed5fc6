/*
 * Reads an area of an X screen into shared memory, tells which of its rows changed and fetches the
 * pointer's picture. Opening checks the display and the area over XCB, shares one block of memory
 * with the server, then opens a second connection over Xlib for damage and the pointer. After the
 * first grab, changed() has to come before each grab(): it takes the damage out of the server and
 * notes its rows, and grab() reads those rows over the older picture in the same memory. The state
 * sits in Parts, whose destructor releases whatever was opened.
 */
#include "x11_screen.hpp"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace lv_record {
namespace {

// Xlib ends the process when any of its connections breaks. The connections of this file are let go
// instead (their recorder stops and says why); every other one is left to the handler that was there
// before, the toolkit's in the application.
class BrokenConnections {
 public:
  static BrokenConnections& instance() {
    static BrokenConnections* connections = new BrokenConnections();  // Xlib may call it until the end
    return *connections;
  }
  void watch(::Display* display) {
    std::lock_guard lock(mutex_);
    ours_.push_back(display);
  }
  void forget(::Display* display) {
    std::lock_guard lock(mutex_);
    std::erase(ours_, display);
  }

 private:
  // Installed once, on the first use of instance(); the handler it replaces is kept for
  // connections that are not on the list.
  BrokenConnections() { earlier_ = XSetIOErrorHandler(&BrokenConnections::on_broken); }

  // When this returns for one of our connections, Xlib goes on to that display's exit handler,
  // which open_watch() has set to Parts::on_broken.
  static int on_broken(::Display* display) {
    BrokenConnections& self = instance();
    {
      // The lock ends before the earlier handler is called, since that one may end the process and
      // never return.
      std::lock_guard lock(self.mutex_);
      if (std::ranges::find(self.ours_, display) != self.ours_.end()) return 0;
    }
    return self.earlier_ ? self.earlier_(display) : 0;
  }

  std::mutex mutex_;
  std::vector<::Display*> ours_;
  XIOErrorHandler earlier_ = nullptr;
};

// XCB hands out replies and errors as malloc'ed memory that the caller frees. A null reply is
// fine, but a copy of this holder would free the same reply twice.
template <typename Reply>
struct Freed {
  Reply* reply = nullptr;
  ~Freed() { std::free(reply); }
};

}  // namespace

// Each field starts at a value that means "not opened", so a failed step of opening can just
// return and leave the rest to the destructor. Xlib holds a pointer to this object, so it must not
// move while the connection is open.
struct X11Screen::Parts {
  xcb_connection_t* xcb = nullptr;
  xcb_window_t root = 0;
  int root_w = 0, root_h = 0;
  PixelBox area;
  int shm_id = -1;
  std::uint8_t* memory = nullptr;
  xcb_shm_seg_t segment = 0;
  bool attached = false;

  ::Display* xlib = nullptr;
  // Set from inside Xlib calls, so it has to be looked at again after a call that talks to the
  // server.
  bool xlib_broken = false;
  Damage damage = 0;
  int damage_event = 0;
  // A region kept in the server that receives the damage each time it is taken out.
  XserverRegion damaged = 0;
  bool damage_pending = true;  // the first grab is always wanted
  std::optional<Time> first_damage;  // the server's time of the first change since the last look
  std::optional<Instant> drawn;
  // What the next grab reads: everything until the first grab, and whenever damage cannot be told.
  Rows rows;
  bool grabbed = false;
  bool has_fixes = false;

  ~Parts() {
    if (xlib && !xlib_broken) {
      if (damaged) XFixesDestroyRegion(xlib, damaged);
      if (damage) XDamageDestroy(xlib, damage);
      XCloseDisplay(xlib);
    }
    // Forgotten only after the close, which still talks to the server and may itself find the
    // connection broken. It must be forgotten, as a later connection may get the same address.
    if (xlib) BrokenConnections::instance().forget(xlib);
    // A broken Xlib connection is left as it is: closing it would run into its error handling again.
    if (xcb) {
      if (attached && !xcb_connection_has_error(xcb)) xcb_shm_detach(xcb, segment);
      xcb_disconnect(xcb);
    }
    if (memory) ::shmdt(memory);
    if (shm_id >= 0) ::shmctl(shm_id, IPC_RMID, nullptr);
  }

  // Takes the place of Xlib's default exit handler, which would end the process.
  static void on_broken(::Display*, void* data) { static_cast<Parts*>(data)->xlib_broken = true; }

  std::expected<void, std::string> open_pictures(const std::string& display) {
    int screen_number = 0;
    xcb = xcb_connect(display.c_str(), &screen_number);
    // xcb_connect() never returns null: a failure shows only here, and even a failed connection
    // has to be disconnected.
    if (xcb_connection_has_error(xcb)) return std::unexpected(fmt::format("cannot open the display {}", display));
    const xcb_setup_t* setup = xcb_get_setup(xcb);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // Walks to the screen that the display's name chose; rem reaches 0 when there are fewer
    // screens than that.
    for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return std::unexpected(fmt::format("the display {} has no such screen", display));
    root = screens.data->root;
    const std::uint8_t depth = screens.data->root_depth;
    int bits = 0;
    // The depth says how many bits carry colour, the format how many a pixel takes in memory:
    // depth 24 commonly takes 32. Without a matching format bits stays 0 and the screen is
    // refused.
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0; xcb_format_next(&formats))
      if (formats.data->depth == depth) bits = formats.data->bits_per_pixel;
    if (bits != 32 || depth < 24) return std::unexpected(fmt::format("the screen's pixels are {} bits, not 32", bits));
    Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(xcb, xcb_get_geometry(xcb, root), nullptr)};
    if (!geometry.reply) return std::unexpected(std::string("the display closed"));
    root_w = geometry.reply->width;
    root_h = geometry.reply->height;
    if (area.x < 0 || area.y < 0 || area.x + area.w > root_w || area.y + area.h > root_h)
      return std::unexpected(std::string("the area does not lie on the screen"));
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(xcb, &xcb_shm_id);
    if (!shm || !shm->present) return std::unexpected(std::string("the display has no XShm"));

    // Four bytes a pixel: 1920 by 1080 takes 8,294,400 bytes. The factors are widened first so
    // that the product is not computed in int.
    shm_id = ::shmget(IPC_PRIVATE, std::size_t(area.w) * std::size_t(area.h) * 4, IPC_CREAT | 0600);
    if (shm_id < 0) return std::unexpected(std::string("no shared memory for the pictures"));
    void* mapped = ::shmat(shm_id, nullptr, 0);
    if (mapped == reinterpret_cast<void*>(-1)) return std::unexpected(std::string("no shared memory for the pictures"));
    memory = static_cast<std::uint8_t*>(mapped);
    // Made the process's pages now: the server's first read of the whole area wrote into fresh memory
    // page by page, which on a loaded machine cost the first tick most of its time.
    std::memset(memory, 0, std::size_t(area.w) * std::size_t(area.h) * 4);
    segment = xcb_generate_id(xcb);
    // Waits for the server's answer, so the server has attached the segment, or refused it, before
    // it is marked for removal below.
    Freed<xcb_generic_error_t> refused{xcb_request_check(xcb, xcb_shm_attach_checked(xcb, segment, std::uint32_t(shm_id), 0))};
    // Gone as soon as both sides let go of it, whatever becomes of this process.
    ::shmctl(shm_id, IPC_RMID, nullptr);
    shm_id = -1;
    if (refused.reply || xcb_connection_has_error(xcb))
      return std::unexpected(std::string("the display cannot share memory with this process"));
    attached = true;
    return {};
  }

  // A display without XFixes or XDamage is no failure: changed() then says true each time, and
  // pointer() gives none without XFixes.
  std::expected<void, std::string> open_watch(const std::string& display) {
    xlib = XOpenDisplay(display.c_str());
    if (!xlib) return std::unexpected(fmt::format("cannot open the display {}", display));
    BrokenConnections::instance().watch(xlib);
    XSetIOErrorExitHandler(xlib, &Parts::on_broken, this);
    int event_base = 0, error_base = 0, major = 4, minor = 0;
    // The version must be asked before any other XFixes request, and regions exist only from
    // version 2 on.
    has_fixes = XFixesQueryExtension(xlib, &event_base, &error_base) && XFixesQueryVersion(xlib, &major, &minor) &&
                major >= 2;
    if (has_fixes && XDamageQueryExtension(xlib, &damage_event, &error_base)) {
      major = 1;
      minor = 1;
      XDamageQueryVersion(xlib, &major, &minor);
      // Reports once when the damage goes from empty to not empty, then stays silent until
      // changed() subtracts it.
      damage = XDamageCreate(xlib, DefaultRootWindow(xlib), XDamageReportNonEmpty);
      damaged = XFixesCreateRegion(xlib, nullptr, 0);
    }
    XSync(xlib, False);
    return {};
  }

  // The rows of the area that the damage covers; none when it lies outside.
  Rows damaged_rows() {
    int count = 0;
    XRectangle* rects = XFixesFetchRegion(xlib, damaged, &count);
    int top = area.h, bottom = 0;
    for (int i = 0; i < count; ++i) {
      const XRectangle& r = rects[i];
      if (!(r.x < area.x + area.w && area.x < r.x + r.width && r.y < area.y + area.h && area.y < r.y + r.height))
        continue;
      // With the area at y 100 and 200 rows high, damage at y 90 of 30 rows gives rows 0 to 20.
      // Another at y 250 of 10 rows widens that to 0 to 160: one span is kept, with the untouched
      // rows between.
      top = std::min(top, std::max(0, r.y - area.y));
      bottom = std::max(bottom, std::min(area.h, r.y + r.height - area.y));
    }
    if (rects) XFree(rects);
    return top < bottom ? Rows{top, bottom - top} : Rows{};
  }
};

std::expected<std::unique_ptr<X11Screen>, std::string> X11Screen::open(const std::string& display, const PixelBox& area) {
  if (area.w < 2 || area.h < 2) return std::unexpected(std::string("the area does not lie on the screen"));
  auto parts = std::make_unique<Parts>();
  // Set before open_pictures(), which checks it against the screen and sizes the shared memory by
  // it.
  parts->area = area;
  if (auto opened = parts->open_pictures(display); !opened) return std::unexpected(opened.error());
  if (auto opened = parts->open_watch(display); !opened) return std::unexpected(opened.error());
  return std::unique_ptr<X11Screen>(new X11Screen(std::move(parts)));
}

X11Screen::X11Screen(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
X11Screen::~X11Screen() = default;

PixelBox X11Screen::area() const { return parts_->area; }

bool X11Screen::changed() {
  Parts& p = *parts_;
  // The whole area stands unless the damage below narrows it, so each early return leaves a full
  // read.
  p.rows = {0, p.area.h};
  if (!p.damage || p.xlib_broken) return true;
  // XPending() may be the call that finds the connection broken, hence the flag is tested on each
  // round.
  while (!p.xlib_broken && XPending(p.xlib) > 0) {
    XEvent event;
    XNextEvent(p.xlib, &event);
    if (event.type != p.damage_event + XDamageNotify) continue;
    p.damage_pending = true;
    const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
    // Only a report about the area tells when the area changed.
    const XRectangle& r = notify.area;
    const bool inside = r.x < p.area.x + p.area.w && p.area.x < r.x + r.width && r.y < p.area.y + p.area.h &&
                        p.area.y < r.y + r.height;
    if (!p.first_damage && inside) p.first_damage = notify.timestamp;
  }
  // Without a watch everything counts as changed; the pictures have their own connection and can
  // go on.
  if (p.xlib_broken) return true;
  if (!p.damage_pending) return false;
  p.drawn.reset();
  if (p.first_damage) {
    // The server's clock is 32 bits of milliseconds: only the age of the report is taken from it.
    const auto now = std::chrono::steady_clock::now();
    const auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // Unsigned subtraction survives the wrap of the clock: a report at 4294967290 seen at 5 is 11
    // ms old. A stamp slightly ahead of now becomes a huge age and gives no time.
    const std::uint32_t age = std::uint32_t(now_ms) - std::uint32_t(*p.first_damage);
    if (age < 1000) p.drawn = now - std::chrono::milliseconds(age);
    p.first_damage.reset();
  }
  p.damage_pending = false;
  // Taken out before the pictures are read: what is drawn after this reports itself again.
  XDamageSubtract(p.xlib, p.damage, None, p.damaged);
  const Rows damaged = p.damaged_rows();
  // Before the first grab the memory holds no picture yet, so the full area stays asked for.
  if (p.grabbed) p.rows = damaged;
  return damaged.count > 0;
}

Rows X11Screen::changed_rows() const { return parts_->grabbed ? parts_->rows : Rows{0, parts_->area.h}; }

std::optional<Instant> X11Screen::drawn_at() const { return parts_->drawn; }

std::expected<std::span<const std::uint8_t>, std::string> X11Screen::grab() {
  Parts& p = *parts_;
  // Both requests go out before either answer is awaited, which costs one round trip instead of
  // two.
  const auto geometry_asked = xcb_get_geometry(p.xcb, p.root);
  const Rows rows = changed_rows();
  // The offset puts the rows at their own place in the picture: row 500 of an area 1920 wide
  // starts at byte 3,840,000. Rows not asked for keep what earlier grabs read.
  const auto image_asked = xcb_shm_get_image(p.xcb, p.root, std::int16_t(p.area.x), std::int16_t(p.area.y + rows.first),
                                             std::uint16_t(p.area.w), std::uint16_t(rows.count), ~0u,
                                             XCB_IMAGE_FORMAT_Z_PIXMAP, p.segment,
                                             std::uint32_t(rows.first) * std::uint32_t(p.area.w) * 4);
  Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(p.xcb, geometry_asked, nullptr)};
  xcb_generic_error_t* refused = nullptr;
  Freed<xcb_shm_get_image_reply_t> image{xcb_shm_get_image_reply(p.xcb, image_asked, &refused)};
  Freed<xcb_generic_error_t> error{refused};
  if (xcb_connection_has_error(p.xcb) || !geometry.reply) return std::unexpected(std::string("the display closed"));
  // Tested before the image, so that a read refused because the screen shrank is reported as a
  // change of size.
  if (geometry.reply->width != p.root_w || geometry.reply->height != p.root_h)
    return std::unexpected(std::string("the screen changed size"));
  if (!image.reply) return std::unexpected(fmt::format("the screen cannot be read (X error {})", error.reply ? error.reply->error_code : 0));
  p.grabbed = true;
  // The span is the shared memory itself: the next grab() writes over it, and it ends with this
  // object.
  return std::span<const std::uint8_t>(p.memory, std::size_t(p.area.w) * std::size_t(p.area.h) * 4);
}

std::optional<PointerPicture> X11Screen::pointer(unsigned long known) {
  Parts& p = *parts_;
  if (!p.has_fixes || p.xlib_broken) return std::nullopt;
  XFixesCursorImage* image = XFixesGetCursorImage(p.xlib);
  if (!image) return std::nullopt;
  PointerPicture picture{image->x, image->y, image->cursor_serial, image->width, image->height, image->xhot, image->yhot, {}};
  // The caller passes the serial of the picture it already has; for that one the pixels stay empty
  // and only place and size are filled in.
  if (image->cursor_serial != known) {
    // Xlib hands each 32-bit pixel in an unsigned long.
    picture.pixels.resize(std::size_t(image->width) * image->height);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = std::uint32_t(image->pixels[i]);
  }
  XFree(image);
  return picture;
}


// A corner at 10.5, -0.5 with size 1512.5 by 1080 becomes 11, -1 with 1512 by 1080; open() then
// refuses it for its negative corner.
PixelBox grabbed_area(const Rect& area) {
  const FrameSize size = even_frame(area.w, area.h);
  return {int(round_away(area.x)), int(round_away(area.y)), size.w, size.h};
}

std::expected<std::unique_ptr<PictureSource>, std::string> x11_pictures(const std::string& display, const Rect& area) {
  auto screen = X11Screen::open(display, grabbed_area(area));
  if (!screen) return std::unexpected(screen.error());
  return std::unique_ptr<PictureSource>(std::move(*screen));
}

}  // namespace lv_record
