/*
 * Keeps two process-wide stores of emoji pictures: SVG drawings parsed on first request and
 * bitmaps handed in by the caller. The free functions reach them through function-local statics,
 * created on first use, and each store guards its map with its own lock.
 */
#include "sources.hpp"

#include "builtin.hpp"
#include "lv_annotate/emoji.hpp"
#include "raster/png_pixmap.hpp"

namespace lv_annotate::emoji {
namespace {

DrawingCache& drawing_cache() {
  static DrawingCache cache(builtin_document);
  return cache;
}

NativeRegistry& native_registry() {
  static NativeRegistry registry(kMaxNativeEntries);
  return registry;
}

}  // namespace

// A key without a document is turned away before the lock and never stored. A document that fails
// to parse is stored as null, so it is not parsed again.
std::shared_ptr<const Drawing> DrawingCache::get(std::string_view key) {
  const auto document = document_of_(key);
  if (!document) return nullptr;
  // The parse happens under the lock: concurrent first requests wait for it rather than parse twice.
  const std::scoped_lock hold(lock_);
  auto found = parsed_.find(key);
  if (found == parsed_.end()) found = parsed_.emplace(std::string(key), Drawing::parse(*document)).first;
  return found->second;
}

// The caller shares ownership, so its bitmap survives a later replacement or clearing.
std::shared_ptr<const Bitmap> NativeRegistry::get(std::string_view key) const {
  const std::scoped_lock hold(lock_);
  const auto found = bitmaps_.find(key);
  return found == bitmaps_.end() ? nullptr : found->second;
}

// Replacing a known key does not count against the capacity.
void NativeRegistry::put(std::string_view key, std::shared_ptr<const Bitmap> bitmap) {
  const std::scoped_lock hold(lock_);
  const auto found = bitmaps_.find(key);
  if (found != bitmaps_.end()) {
    found->second = std::move(bitmap);
    return;
  }
  // A full registry is emptied whole: with room for two, a third new key leaves only itself.
  if (bitmaps_.size() >= capacity_) bitmaps_.clear();
  bitmaps_.emplace(std::string(key), std::move(bitmap));
}

std::size_t NativeRegistry::size() const {
  const std::scoped_lock hold(lock_);
  return bitmaps_.size();
}

std::shared_ptr<const Drawing> tree(std::string_view key) { return drawing_cache().get(key); }

std::shared_ptr<const Bitmap> native(std::string_view key) { return native_registry().get(key); }

// A refused key or bitmap leaves the registry unchanged, as `put` comes last; setting a known key
// again replaces its bitmap.
std::expected<void, std::string> set_native_emoji(std::string_view key, std::span<const std::uint8_t> png) {
  if (key.empty() || key.size() > kMaxKeyBytes) return std::unexpected("invalid emoji id");
  // The size is refused from the header, before the pixels of a huge bitmap are allocated.
  auto bitmap = raster::decode_png(png, [](std::uint32_t width, std::uint32_t height) {
    return width <= kMaxBitmapSide && width == height;
  });
  if (!bitmap) {
    if (bitmap.error().kind == raster::PngFailure::Kind::size_refused)
      return std::unexpected("emoji bitmap must be square, at most 1024 px");
    return std::unexpected("emoji bitmap: " + bitmap.error().message);
  }
  native_registry().put(key, std::make_shared<const Bitmap>(std::move(*bitmap)));
  return {};
}

}  // namespace lv_annotate::emoji
