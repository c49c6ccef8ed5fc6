#pragma once
// Files prepared for dragging, and a short memory of the recent ones: a slow drag (an animation)
// dragged out again, unchanged, reuses its file instead of making it anew.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "lv_annotate/annotation.hpp"
#include "lv_annotate/geometry.hpp"
#include "lv_base/json_read.hpp"

namespace lv_app_lib::documents {

struct DragFile {
  std::string path;  // the file to drag
  std::string icon;  // a small PNG of it for the drag image
  friend bool operator==(const DragFile&, const DragFile&) = default;
};

// {"path", "icon"}, in that order.
lv_base::json::Json to_json(const DragFile& file);

// A 64-bit key for a drag made from `source` (its path, size and modification time) with these
// annotations, crop and file name. None when the source cannot be looked at: such a drag is never
// cached.
std::optional<std::uint64_t> drag_key(const std::filesystem::path& source,
                                      std::span<const lv_annotate::model::Annotation> annotations,
                                      const std::optional<lv_annotate::model::Rect>& crop,
                                      std::string_view file_name);

class DragCache {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::size_t capacity = 4;
  static constexpr std::chrono::seconds lifetime{900};

  explicit DragCache(Clock clock = std::chrono::steady_clock::now) : clock_(std::move(clock)) {}

  // The file stored under `key`, while it is younger than `lifetime` and still a regular file.
  std::optional<DragFile> cached(std::uint64_t key) const;
  // Stores `file` as the newest entry, replacing the one under the same key; the oldest beyond
  // `capacity` go.
  void remember(std::uint64_t key, const DragFile& file);

 private:
  struct Entry {
    std::uint64_t key;
    DragFile file;
    std::chrono::steady_clock::time_point stored;
  };
  Clock clock_;
  mutable std::mutex mutex_;
  std::deque<Entry> entries_;  // oldest first
};

// The cache of the whole process.
DragCache& drag_cache();

}  // namespace lv_app_lib::documents
