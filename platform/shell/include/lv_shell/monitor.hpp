#pragma once
// Screens and window geometry as the shell reports them: physical pixels (logical points times the
// scale factor), origin at the top left of the primary screen, y downwards.

#include <string>

namespace lv_shell {

struct PixelPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

struct PixelRect {
  PixelPoint position;
  PixelSize size;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct Monitor {
  std::string name;
  PixelRect frame;
  PixelRect work_area;  // the frame less panels and docks
  double scale_factor = 1.0;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

}  // namespace lv_shell
