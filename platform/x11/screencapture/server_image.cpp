#include "server_image.hpp"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/socket.h>

#include <utility>

#include "refusals.hpp"

namespace lv_screencapture {
namespace {

int depth_of(Display* display, Drawable drawable) {
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(display, drawable, &root, &x, &y, &width, &height, &border, &depth)) return 0;
  return int(depth);
}

void release_segment(XImage* image, void* segment) {
  image->data = nullptr;  // not ours to free: it is the segment
  XDestroyImage(image);
  ::shmdt(segment);
}

// Memory is only shared on one machine, and a server reached over the network (as through ssh) may hold
// a segment of its own under our segment's number and write the screen there: only a server behind a
// local socket is asked to use ours.
bool on_this_machine(Display* display) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  return ::getsockname(ConnectionNumber(display), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         address.ss_family == AF_UNIX;
}

// The image through a segment the server writes into, or none when any step of that fails, so that
// the caller can ask the ordinary way.
std::optional<std::pair<XImage*, void*>> read_shared(Display* display, Drawable drawable, Visual* visual,
                                                     const lv_x11::Rect& area) {
  if (!on_this_machine(display) || !XShmQueryExtension(display)) return std::nullopt;
  Refusals refusals(display);
  const int depth = depth_of(display, drawable);
  if (depth == 0) return std::nullopt;
  XShmSegmentInfo info{};
  XImage* image = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, &info,
                                  unsigned(area.width), unsigned(area.height));
  if (image == nullptr) return std::nullopt;
  info.shmid = ::shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
  void* segment = info.shmid >= 0 ? ::shmat(info.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
  // Marked for removal as soon as we hold it, before the server is asked to: the system frees it when
  // the last holder lets go, even when the helper is killed half-way (a cancel does that). Linux still
  // lets the server attach a segment so marked while we hold it.
  if (info.shmid >= 0) ::shmctl(info.shmid, IPC_RMID, nullptr);
  if (segment == reinterpret_cast<void*>(-1)) {
    XDestroyImage(image);
    return std::nullopt;
  }
  // Its pages made at once rather than one fault at a time as the server and then we first touch them:
  // on a virtual machine each fault costs far more than the page. Kernels before 5.14 refuse the advice
  // and the pages fault in as before.
  ::madvise(segment, std::size_t(image->bytes_per_line) * image->height, MADV_POPULATE_WRITE);
  info.shmaddr = image->data = static_cast<char*>(segment);
  info.readOnly = False;
  if (!XShmAttach(display, &info) || refusals.any()) {
    release_segment(image, segment);
    return std::nullopt;
  }
  const bool read = XShmGetImage(display, drawable, image, area.x, area.y, AllPlanes) && !refusals.any();
  // The server lets go of the segment at once; our mapping keeps the pixels.
  XShmDetach(display, &info);
  if (!read) {
    release_segment(image, segment);
    return std::nullopt;
  }
  return std::pair{image, segment};
}

}  // namespace

std::optional<ServerImage> ServerImage::read(Display* display, Drawable drawable, Visual* visual,
                                             const lv_x11::Rect& area) {
  auto shared = read_shared(display, drawable, visual, area);
  if (shared) return ServerImage(shared->first, shared->second);
  // A drawable gone meanwhile is refused, which must not end the helper.
  Refusals refusals(display);
  XImage* image = XGetImage(display, drawable, area.x, area.y, unsigned(area.width), unsigned(area.height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  return ServerImage(image, nullptr);
}

ServerImage::ServerImage(ServerImage&& other) noexcept
    : image_(std::exchange(other.image_, nullptr)), segment_(std::exchange(other.segment_, nullptr)) {}

ServerImage::~ServerImage() {
  if (image_ == nullptr) return;
  if (segment_ != nullptr) {
    release_segment(image_, segment_);
  } else {
    XDestroyImage(image_);
  }
}

}  // namespace lv_screencapture
