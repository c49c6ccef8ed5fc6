/*
 * Remembers files prepared for dragging, so that an unchanged request can reuse one. drag_key
 * derives the key from the source's path, size and modification time and from the edits and file
 * name; cached() looks it up and remember() stores the result under it. Both take the same mutex,
 * so threads can share the cache.
 */
#include "documents/drag_cache.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>

#include "documents/key_input.hpp"

namespace lv_app_lib::documents {
namespace {

namespace fs = std::filesystem;

}  // namespace

lv_base::json::Json to_json(const DragFile& file) {
  lv_base::json::Json json = lv_base::json::Json::object();
  json["path"] = file.path;
  json["icon"] = file.icon;
  return json;
}

std::optional<std::uint64_t> drag_key(const fs::path& source,
                                      std::span<const lv_annotate::model::Annotation> annotations,
                                      const std::optional<lv_annotate::model::Rect>& crop,
                                      std::string_view file_name) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(source, error);
  // Without a size there is no key at all, whereas an unreadable time below still gives one.
  if (error) return std::nullopt;
  KeyInput input;
  input.text(source.native());
  input.number(size);
  const fs::file_time_type modified = fs::last_write_time(source, error);
  if (error) {
    // The leading 0 or 1 keeps an unknown time apart from a real one.
    input.number(0);
  } else {
    const auto since_epoch = std::chrono::file_clock::to_sys(modified).time_since_epoch();
    // Rounding down keeps the remainder non-negative before 1970: -0.25 s becomes -1 s and
    // 750,000,000 ns.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
    input.number(1);
    input.number(static_cast<std::uint64_t>(seconds.count()));
    input.number(static_cast<std::uint64_t>(std::chrono::nanoseconds(since_epoch - seconds).count()), 4);
  }
  input.text(lv_annotate::model::to_json_text({annotations.begin(), annotations.end()}));
  input.text(crop ? lv_annotate::model::to_json(*crop).dump() : "null");
  input.text(file_name);
  return input.key();
}

std::optional<DragFile> DragCache::cached(std::uint64_t key) const {
  std::lock_guard lock(mutex_);
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
  // An entry exactly `lifetime` old has already expired.
  if (found == entries_.end() || clock_() - found->stored >= lifetime) return std::nullopt;
  std::error_code error;
  // The file may have been deleted since it was stored.
  if (!fs::is_regular_file(found->file.path, error)) return std::nullopt;
  return found->file;
}

void DragCache::remember(std::uint64_t key, const DragFile& file) {
  std::lock_guard lock(mutex_);
  // Keeps one entry per key and moves a renewed one to the back, so the front is the longest
  // stored.
  std::erase_if(entries_, [&](const Entry& e) { return e.key == key; });
  entries_.push_back({key, file, clock_()});
  while (entries_.size() > capacity) entries_.pop_front();
}

DragCache& drag_cache() {
  static DragCache cache;
  return cache;
}

}  // namespace lv_app_lib::documents
