#include "refusals.hpp"

namespace lv_screencapture {
namespace {

// Xlib calls the handler without any context of ours; the helper is single-threaded.
Refusals* innermost = nullptr;

}  // namespace

int Refusals::note(Display*, XErrorEvent*) {
  innermost->refused_ = true;
  return 0;
}

Refusals::Refusals(Display* display)
    : display_(display), previous_handler_(XSetErrorHandler(note)), outer_(innermost) {
  innermost = this;
}

Refusals::~Refusals() {
  // Errors still on their way belong to this watch.
  XSync(display_, False);
  innermost = outer_;
  XSetErrorHandler(previous_handler_);
}

bool Refusals::any() {
  XSync(display_, False);
  return refused_;
}

}  // namespace lv_screencapture
