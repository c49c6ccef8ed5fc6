#pragma once
// One listed file of the folder browser, and the orders a listing can take.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lv_base/json_read.hpp"

namespace lv_folder {

struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct FolderEntry {
  std::string path;  // the canonical folder joined with the name, or a listed path as it was given
  std::string name;
  std::uint64_t size = 0;
  std::int64_t modified_ms = 0;  // 0 when unknown, before 1970 or out of range
  std::optional<PixelSize> dimensions;  // read only for listings sorted by dimensions
};

// {"path", "name", "size", "modifiedMs", "width", "height"}; the sides are null when unknown.
lv_base::json::Json to_json(const FolderEntry& entry);

enum class SortKey { name, modified, size, dimensions };

// "name", "modified", "size" or "dimensions" (or an object of that one key); anything else fails.
lv_base::json::Status read_json(const lv_base::json::Json& v, SortKey& out,
                                const lv_base::json::ReadContext& ctx = {});

}  // namespace lv_folder
