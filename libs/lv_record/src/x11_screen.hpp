#pragma once
// The X server's side of the in-process recorder: an area of the root window read through shared
// memory (XShm), whether anything in it changed since it was last read (XDamage), and the pointer with
// its picture (XFixes). Two connections: the pictures go over XCB, whose errors come back with each
// answer rather than through Xlib's process-wide handlers; damage and the pointer over Xlib, which
// is told not to end the process when its connection breaks.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "lv_record/screen_stream.hpp"

namespace lv_record {

class X11Screen final : public PictureSource {
 public:
  // Fails with the reason when the display cannot be opened, has no XShm or cannot share memory with
  // this process (a display on another machine), or the area does not lie on its root window.
  static std::expected<std::unique_ptr<X11Screen>, std::string> open(const std::string& display, const PixelBox& area);

  ~X11Screen() override;

  PixelBox area() const override;
  // Always true without XDamage.
  bool changed() override;
  // The rows that hold the damage reported since the last look.
  Rows changed_rows() const override;
  // From the server's time in the damage report (its milliseconds of the monotonic clock, which a server
  // that shares memory with this process shares too); none when it lies out of reach.
  std::optional<Instant> drawn_at() const override;
  // Fails with "the display closed" or "the screen changed size".
  std::expected<std::span<const std::uint8_t>, std::string> grab() override;
  // None without XFixes or when the display is gone.
  std::optional<PointerPicture> pointer(unsigned long known) override;

  struct Parts;

 private:
  explicit X11Screen(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace lv_record
