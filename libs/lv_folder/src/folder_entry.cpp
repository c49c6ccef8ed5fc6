/*
 * Writes a listed file as JSON and reads a sort key from its JSON name.
 */
#include "lv_folder/folder_entry.hpp"

#include <nlohmann/json.hpp>

namespace lv_folder {

lv_base::json::Json to_json(const FolderEntry& entry) {
  lv_base::json::Json out = lv_base::json::Json::object();
  out["path"] = entry.path;
  out["name"] = entry.name;
  out["size"] = entry.size;
  out["modifiedMs"] = entry.modified_ms;
  out["width"] = entry.dimensions ? lv_base::json::Json(entry.dimensions->width) : nullptr;
  out["height"] = entry.dimensions ? lv_base::json::Json(entry.dimensions->height) : nullptr;
  return out;
}

lv_base::json::Status read_json(const lv_base::json::Json& v, SortKey& out, const lv_base::json::ReadContext&) {
  // The order must follow the declaration of SortKey, since the index is cast to it: "size" is at
  // 2 and becomes SortKey::size. An unknown name returns before `out` is written.
  constexpr std::string_view names[] = {"name", "modified", "size", "dimensions"};
  auto index = lv_base::json::read_variant_name(v, names);
  if (!index) return std::unexpected(index.error());
  out = static_cast<SortKey>(*index);
  return {};
}

}  // namespace lv_folder
