#pragma once
// A rectangle of a drawable as the server hands it over. A server on this machine writes it straight
// into a memory segment we share with it (MIT-SHM): one copy on its side and no bytes through the
// connection, about half the time of a full screen sent over the socket. A server without the
// extension, or one that cannot reach our segment (a remote display), sends it over the connection.

#include <X11/Xlib.h>

#include <optional>

#include "lv_x11/monitors.hpp"

namespace lv_screencapture {

class ServerImage {
 public:
  // `area` must lie inside the drawable, whose pixels follow `visual`; none when the server refuses.
  static std::optional<ServerImage> read(Display* display, Drawable drawable, Visual* visual,
                                         const lv_x11::Rect& area);

  ServerImage(ServerImage&& other) noexcept;
  ServerImage& operator=(ServerImage&&) = delete;
  ServerImage(const ServerImage&) = delete;
  ServerImage& operator=(const ServerImage&) = delete;
  ~ServerImage();

  // Its pixels may be changed in place; they stay valid after the connection closes.
  XImage* image() const { return image_; }

 private:
  ServerImage(XImage* image, void* segment) : image_(image), segment_(segment) {}
  XImage* image_;
  void* segment_;  // our mapping of the shared segment, when there is one
};

}  // namespace lv_screencapture
