#include "record/x11_pointer.hpp"

#include <X11/Xlib.h>

#include <memory>
#include <mutex>

#include "lv_x11/pick_desk.hpp"

namespace lv_app_lib::record {
namespace {

class PointerReader {
 public:
  PointerReader() = default;
  PointerReader(const PointerReader&) = delete;
  PointerReader& operator=(const PointerReader&) = delete;
  ~PointerReader() {
    if (display_) XCloseDisplay(display_);
  }
  std::optional<lv_record::PointerAt> read() {
    std::lock_guard lock(mutex_);
    if (!display_) display_ = XOpenDisplay(nullptr);
    if (!display_) return std::nullopt;
    return lv_x11::pick_pointer(display_);
  }

 private:
  std::mutex mutex_;
  Display* display_ = nullptr;
};

}  // namespace

std::function<std::optional<lv_record::PointerAt>()> x11_pointer_reader() {
  auto reader = std::make_shared<PointerReader>();
  return [reader] { return reader->read(); };
}

}  // namespace lv_app_lib::record
