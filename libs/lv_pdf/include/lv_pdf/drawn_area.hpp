#pragma once
// Where the visible pixels of an overlay picture lie, learnt by whoever paints the picture, band by band
// as its rows are finished and still in the cache. Found by the writer instead, it means reading the
// whole page-sized picture from memory once more, which costs about as much as all the rest of a write.
//
// The writer takes the area only for the very buffer that was read and only when every row of it was;
// for anything else it reads the picture itself. The rows must not change once they have been read.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace lv_pdf {

class DrawnArea {
 public:
  // Pixels of the picture, origin top-left, right and bottom edges exclusive.
  struct Box {
    std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const Box&) const = default;
  };

  // For the picture in `rgba`: `width` x `height` pixels, straight alpha, no row padding (at least that
  // many bytes). No row has been read yet.
  DrawnArea(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

  // Reads rows [first, end), clamped to the picture; a row read again counts as read last. Calls for
  // rows that do not overlap may run at the same time on several threads.
  void read_rows(std::uint32_t first, std::uint32_t end);

  // Has `finish` make rows [first, end) of the picture final, band by band, several bands at once, and
  // reads each band right after it is finished, while it is still in the cache.
  void read_rows_as_finished(const std::function<void(std::uint32_t first, std::uint32_t end)>& finish);

  // Whether this area speaks for `rgba` as a picture of `width` x `height`: it is the same buffer and
  // every row of it has been read.
  bool covers(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) const;

  // The smallest box outside which every pixel read is transparent; none when all of them are.
  std::optional<Box> box() const;

 private:
  const std::uint8_t* pixels_;
  std::size_t bytes_;
  std::uint32_t width_, height_;
  // Per row: the first visible column and one past the last (width and 0 for a transparent row); a
  // row not read yet holds kUnread as its first.
  std::vector<std::uint32_t> first_, end_;
};

}  // namespace lv_pdf
