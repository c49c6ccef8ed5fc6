#pragma once
// Errors the server answers our requests with, noted instead of ending the helper as Xlib's default
// handler would: a window that went away meanwhile, a picture the server will not give, shared memory
// it cannot reach. Watches nest: an error belongs to the innermost watch, so a step that recovers from
// its own refusal leaves the watch around it clean.

#include <X11/Xlib.h>

namespace lv_screencapture {

class Refusals {
 public:
  explicit Refusals(Display* display);
  ~Refusals();
  Refusals(const Refusals&) = delete;
  Refusals& operator=(const Refusals&) = delete;

  // Whether the server refused anything asked since the watch began; waits for all its answers first.
  bool any();

 private:
  static int note(Display*, XErrorEvent*);

  Display* display_;
  XErrorHandler previous_handler_;
  Refusals* outer_;
  bool refused_ = false;
};

}  // namespace lv_screencapture
