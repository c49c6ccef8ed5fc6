#pragma once
// How the pointer shows in a recording, and the enlarged pointer. The pointer is made bigger for real,
// on the user's whole screen, and the recorder records it as it is; so a crash while it is big must not
// leave it big: the user's own size is written to a marker before the first change, and put back from
// it at the next start.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "lv_base/json_read.hpp"

namespace lv_record {

enum class Pointer { hidden, normal, big };

// "hidden", "normal", "big", or an object whose one key names the mode; anything else is refused with
// the JSON reader's message.
lv_base::json::Read<Pointer> read_pointer(const lv_base::json::Json& value);
const char* pointer_name(Pointer mode);

// Whether the recorder draws the pointer. The X recorder can always leave it out.
inline bool shows_pointer(Pointer mode) { return mode != Pointer::hidden; }

// The pointer size of the desktop, behind a small seam so that the rules below are tested without a
// screen. Sizes are whatever unit the desktop measures cursors in (pixels on X11).
class CursorSize {
 public:
  virtual ~CursorSize() = default;
  // The size the desktop's pointer has at its normal scale; none when it cannot be read.
  virtual std::optional<double> standard() = 0;
  // The size the user has now.
  virtual std::optional<double> current() = 0;
  // Gives every pointer that size; false when the desktop refused.
  virtual bool apply(double size) = 0;
};

// "lorvane-pointer-scale" in the private temporary folder; none when that folder cannot be made.
std::optional<std::filesystem::path> pointer_marker();

// The shortest decimal text that reads back as the same 32-bit float, without an exponent: "1", "1.5".
std::string size_text(float size);

class BigPointer {
 public:
  BigPointer(CursorSize& cursor, std::filesystem::path marker) : cursor_(cursor), marker_(std::move(marker)) {}

  // On: the pointer becomes `factor` times its standard size, or stays at the user's own size where
  // that is larger; the user's size is remembered (in the marker too) from the first "on" until "off".
  // Off: the remembered size comes back and the marker goes. True when the asked state holds.
  bool set_big(bool on, double factor = 3.0);

  // At start-up: a marker left by a run that ended while the pointer was big gives the pointer its size
  // back, and is removed; one that holds no usable size is removed without a change.
  void restore_left_over();

 private:
  std::mutex mutex_;
  CursorSize& cursor_;
  std::filesystem::path marker_;
  std::optional<float> saved_;
};

}  // namespace lv_record
