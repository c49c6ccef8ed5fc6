#pragma once
// Where the renderer finds the picture of an emoji key: first the bitmaps the front end registered
// (`native`), then the built-in drawings (`tree`). Both are process-wide, each behind its own lock,
// and what they hand out stays valid however the registry changes afterwards.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "drawing.hpp"
#include "raster/pixmap.hpp"

namespace lv_annotate::emoji {

using Bitmap = raster::Pixmap;  // square, premultiplied

// Drawings parsed on first use and kept: a document that does not parse stays "none" for good.
class DrawingCache {
 public:
  using Lookup = std::optional<std::string_view> (*)(std::string_view key);
  explicit DrawingCache(Lookup document_of) : document_of_(document_of) {}

  std::shared_ptr<const Drawing> get(std::string_view key);

 private:
  Lookup document_of_;
  std::mutex lock_;
  std::map<std::string, std::shared_ptr<const Drawing>, std::less<>> parsed_;
};

// Registered bitmaps by key. Holding at most `capacity` keys, it forgets all of them when a new key
// arrives on a full registry; a key already held is replaced in place.
class NativeRegistry {
 public:
  explicit NativeRegistry(std::size_t capacity) : capacity_(capacity) {}

  std::shared_ptr<const Bitmap> get(std::string_view key) const;
  void put(std::string_view key, std::shared_ptr<const Bitmap> bitmap);
  std::size_t size() const;

 private:
  std::size_t capacity_;
  mutable std::mutex lock_;
  std::map<std::string, std::shared_ptr<const Bitmap>, std::less<>> bitmaps_;
};

// The built-in drawing of a key (exactly as given: no case folding, no "U+"); none for other texts.
std::shared_ptr<const Drawing> tree(std::string_view key);
// The bitmap registered under exactly this key, if any.
std::shared_ptr<const Bitmap> native(std::string_view key);

}  // namespace lv_annotate::emoji
