/*
 * Turns a manifest into JSON text and back. Writing builds the tree key by key; reading parses the
 * text, then fills the structs from tables that tie each key to a member, with `read_json` doing
 * so for one item. Only the form is judged here: whether the version is supported and the session
 * id fits its folder is left to the recovery store.
 */
#include "lv_db/manifest.hpp"

#include <nlohmann/json.hpp>

namespace lv_db::recovery {

using lv_base::json::Json;
using lv_base::json::ReadContext;
using lv_base::json::Status;

namespace {

template <class T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// The keys must be spelled as in the table of `read_json`, or a value written here would not come
// back to its member. A new member needs an entry in both.
Json item_json(const ManifestItem& item) {
  Json out = Json::object();
  out["key"] = item.key;
  out["sourcePath"] = or_null(item.source_path);
  out["fileName"] = item.file_name;
  out["annotations"] = item.annotations;
  out["crop"] = item.crop;
  out["imageDocId"] = or_null(item.image_doc_id);
  out["sourceModifiedMs"] = or_null(item.source_modified_ms);
  out["sourceSize"] = or_null(item.source_size);
  out["imageFile"] = or_null(item.image_file);
  return out;
}

}  // namespace

// Found by the list reader through the item's namespace.
Status read_json(const Json& v, ManifestItem& item, const ReadContext& ctx) {
  using namespace lv_base::json;
  // A list element that is not an object, such as 5 or null, is refused before any field is looked
  // up.
  if (!v.is_object()) return std::unexpected(invalid_type(v, "struct ManifestItem"));
  const Field fields[] = {
      required("key", item.key),
      optional("sourcePath", item.source_path),
      required("fileName", item.file_name),
      any_value("annotations", item.annotations, Presence::defaulted),
      any_value("crop", item.crop, Presence::defaulted),
      optional("imageDocId", item.image_doc_id),
      optional("sourceModifiedMs", item.source_modified_ms),
      optional("sourceSize", item.source_size),
      optional("imageFile", item.image_file),
  };
  return read_record(v, "struct ManifestItem", fields, ctx);
}

std::string manifest_text(const Manifest& manifest) {
  // Started as an array explicitly: a default JSON value is null, so a manifest without items
  // would otherwise be written with "items": null.
  Json items = Json::array();
  for (const ManifestItem& item : manifest.items) items.push_back(item_json(item));
  Json out = Json::object();
  out["version"] = manifest.version;
  out["sessionId"] = manifest.session_id;
  out["pid"] = manifest.pid;
  out["window"] = manifest.window;
  out["createdMs"] = manifest.created_ms;
  out["updatedMs"] = manifest.updated_ms;
  out["items"] = std::move(items);
  // Text from outside (paths, keys) may hold bytes that are not UTF-8: replaced rather than refused.
  return out.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::expected<Manifest, std::string> parse_manifest(std::string_view text) {
  using namespace lv_base::json;
  auto parsed = parse_strict(text);
  if (!parsed) return std::unexpected(parsed.error().message);
  // Filled in place and returned only when every step succeeded, so a caller never gets a
  // half-read manifest.
  Manifest m;
  const Field fields[] = {
      required("version", m.version),     required("sessionId", m.session_id),
      required("pid", m.pid),             required("window", m.window),
      required("createdMs", m.created_ms), required("updatedMs", m.updated_ms),
      required("items", m.items),
  };
  if (!parsed->is_object()) return std::unexpected(invalid_type(*parsed, "struct Manifest").message);
  if (auto read = read_record(*parsed, "struct Manifest", fields, ReadContext{}); !read) {
    return std::unexpected(read.error().message);
  }
  return m;
}

}  // namespace lv_db::recovery
