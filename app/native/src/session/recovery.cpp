/*
 * Saves a window's pictures as a recovery session and reads sessions back. make_session_id builds
 * an id that own_window_label can take apart again, which is how save_session refuses ids of other
 * processes. A save stores pictures first, then the manifest that names them, then the database
 * row. Loading starts from the manifest and fetches each picture it names. In both directions a
 * picture that fails costs its own item, while a failure of the manifest fails the whole call.
 */
#include "session/recovery.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "json_or_null.hpp"
#include "lv_base/utf8.hpp"
#include "unsigned_decimal.hpp"

namespace lv_app_lib::session {

using lv_base::json::Json;
namespace recovery = lv_db::recovery;

namespace {

// Must equal the number of entries in the `fields` table of read_json, whose order is also the
// order of the array form.
constexpr std::size_t item_fields = 8;

std::uint32_t this_process() { return static_cast<std::uint32_t>(::getpid()); }

CmdError not_ours() { return CmdError::invalid("not a session of this process"); }

// The window label inside an id of this process, or none for any other id.
std::optional<std::string> own_window_label(std::string_view id) {
  // The label may itself hold dashes, so the id is cut at its first and last one: in process 4242,
  // "4242-doc-2-1700000000000" gives "doc-2". An id with fewer than two dashes has no label.
  const auto first = id.find('-');
  const auto last = id.rfind('-');
  if (first == std::string_view::npos || first == last) return std::nullopt;
  const auto pid = unsigned_decimal(id.substr(0, first));
  // The range is tested on the wide value, so a number beyond 32 bits is refused and not cut down
  // to a matching pid.
  if (!pid || *pid > std::numeric_limits<std::uint32_t>::max() || *pid != this_process()) return std::nullopt;
  if (!unsigned_decimal(id.substr(last + 1))) return std::nullopt;
  return std::string(id.substr(first + 1, last - first - 1));
}

void log_skip(std::string_view key, std::string_view why) {
  spdlog::warn("recovery: skipping {}: {}", lv_base::utf8::quoted(key), why);
}

}  // namespace

lv_base::json::Status read_json(const Json& v, RecoveryItem& out, const lv_base::json::ReadContext& ctx) {
  using namespace lv_base::json;
  // An array has no keys to name a missing value, so its length is checked before the fields are
  // read.
  if (v.is_array() && v.size() != item_fields) {
    return std::unexpected(invalid_length(v.size(), "struct RecoveryItem with 8 elements"));
  }
  const Field fields[] = {
      required("key", out.key),
      optional("sourcePath", out.source_path),
      required("fileName", out.file_name),
      any_value("annotations", out.annotations, Presence::required),
      any_value("crop", out.crop, Presence::required),
      optional("imageDocId", out.image_doc_id),
      optional("sourceModifiedMs", out.source_modified_ms),
      optional("sourceSize", out.source_size),
  };
  return read_record(v, "struct RecoveryItem", fields, ctx);
}

// Steps through the label by code point, not by byte, so a two-byte letter becomes one "_":
// "bücher 1" gives "b_cher_1". The result holds no path separator. Distinct labels can come out
// alike, as "a b" and "a_b" do.
std::string make_session_id(std::string_view window_label, std::uint64_t now_ms) {
  std::string label;
  for (std::size_t i = 0; i < window_label.size();) {
    const auto [cp, length] = lv_base::utf8::next(window_label, i);
    const bool kept = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '-';
    label += kept ? static_cast<char>(cp) : '_';
    i += length;
  }
  return fmt::format("{}-{}-{}", this_process(), label, now_ms);
}

// `items` is the full content of the session, not an addition: the manifest is written anew from
// it, so an item absent from this save is no longer listed.
std::expected<void, CmdError> save_session(Inner& inner, const std::string& id, std::vector<RecoveryItem> items,
                                           const PictureSource& pictures) {
  const auto window = own_window_label(id);
  if (!window) return std::unexpected(not_ours());
  auto dir = inner.store.session_dir(id);
  if (!dir) return std::unexpected(db_err(dir.error()));

  // Held to the end, because delete_session expects it and the saves of this process must not
  // interleave. `pictures` runs under it and so must not lock this mutex itself.
  std::lock_guard lock(inner.owner_locks_mutex);
  // The owner lock is taken before anything is written and kept in the map for later saves. An
  // empty save needs none, as it only deletes.
  if (!items.empty() && !inner.owner_locks.contains(id)) {
    auto owner = inner.store.acquire_owner_lock(id);
    if (!owner) return std::unexpected(db_err(owner.error()));
    inner.owner_locks.emplace(id, std::move(*owner));
  }

  std::vector<recovery::ManifestItem> kept;
  for (RecoveryItem& item : items) {
    std::optional<std::string> image_file;
    // An item without a picture id is kept with no image file; its source path and annotations are
    // all that is stored.
    if (item.image_doc_id) {
      const std::uint64_t doc_id = *item.image_doc_id;
      // The pixels of one picture id never change: once stored, they are not fetched again.
      if (inner.store.has_image(id, doc_id)) {
        image_file = recovery::image_file_name(doc_id);
      } else {
        auto picture = pictures(doc_id);
        if (!picture) {
          log_skip(item.key, picture.error().message);
          continue;
        }
        auto written = inner.store.write_image(id, doc_id, picture->width, picture->height, picture->rgba);
        if (!written) {
          log_skip(item.key, db_err(written.error()).message);
          continue;
        }
        image_file = std::move(*written);
      }
    }
    kept.push_back({std::move(item.key), std::move(item.source_path), std::move(item.file_name),
                    std::move(item.annotations), std::move(item.crop), item.image_doc_id,
                    item.source_modified_ms, item.source_size, std::move(image_file)});
  }
  // Reached both when no items were sent and when each one was skipped.
  if (kept.empty()) return inner.delete_session(inner.owner_locks, id);

  const std::uint64_t now = recovery::now_ms();
  // A second save keeps the first one's creation time and moves only the update time. If no
  // manifest can be read, the session counts as created now.
  auto previous = inner.store.load_manifest(id);
  const std::uint64_t created = previous ? previous->created_ms : now;
  // Copied here because `kept` is moved into the manifest on the next line; front() is valid since
  // `kept` is not empty.
  std::optional<std::string> first_source = kept.front().source_path;
  recovery::Manifest manifest{recovery::manifest_version, id, this_process(), *window, created, now, std::move(kept)};
  if (auto saved = inner.store.save_manifest(manifest); !saved) return std::unexpected(db_err(saved.error()));
  lv_db::RecoveryRow row{id, std::move(first_source), lv_base::utf8::lossy(dir->native()), created, now};
  if (auto stored = inner.db.recovery_upsert(row); !stored) return std::unexpected(db_err(stored.error()));
  return {};
}

SourceState source_state(const recovery::ManifestItem& item) {
  // An item that never had a source file is neither missing nor changed.
  if (!item.source_path) return {};
  struct stat info {};
  if (::stat(item.source_path->c_str(), &info) != 0) return {true, false};
  // Size and time are compared only where they were recorded; with neither, an existing file
  // counts as unchanged.
  bool changed = item.source_size && *item.source_size != static_cast<std::uint64_t>(info.st_size);
  if (item.source_modified_ms) {
    // A time before 1970 is negative and would wrap when cast, so such a file counts as changed.
    // Otherwise 1700000000 s and 123456789 ns give 1700000000123 ms, the fraction cut off.
    const bool readable = info.st_mtim.tv_sec >= 0;
    const std::uint64_t modified_ms = readable ? static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000 +
                                                     static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 1'000'000
                                               : 0;
    changed = changed || !readable || modified_ms != *item.source_modified_ms;
  }
  return {false, changed};
}

Json item_info(const recovery::ManifestItem& item) {
  const SourceState source = source_state(item);
  Json info = Json::object();
  info["key"] = item.key;
  info["sourcePath"] = json_or_null(item.source_path);
  info["fileName"] = item.file_name;
  info["annotationCount"] = item.annotations.is_array() ? item.annotations.size() : 0;
  // A stored picture is what marks an item as edited; changed annotations alone do not.
  info["edited"] = item.image_file.has_value();
  info["sourceMissing"] = source.missing;
  info["sourceChanged"] = source.changed;
  return info;
}

Json orphaned_sessions(const recovery::RecoveryStore& store) {
  Json sessions = Json::array();
  for (const recovery::Manifest& manifest : store.list_orphaned()) {
    Json items = Json::array();
    for (const auto& item : manifest.items) items.push_back(item_info(item));
    Json session = Json::object();
    session["id"] = manifest.session_id;
    session["createdMs"] = manifest.created_ms;
    session["updatedMs"] = manifest.updated_ms;
    session["items"] = std::move(items);
    sessions.push_back(std::move(session));
  }
  return sessions;
}

std::expected<std::vector<LoadedItem>, CmdError> load_session(const recovery::RecoveryStore& store,
                                                              const std::string& id, std::uint64_t pixel_limit) {
  auto manifest = store.load_manifest(id);
  if (!manifest) {
    const auto& error = manifest.error();
    // Only a missing manifest becomes "not found"; other failures keep their own code.
    if (error.kind() == lv_db::DbError::Kind::io && error.io_error().is_not_found()) {
      return std::unexpected(CmdError{ErrorCode::not_found, "recovery session not found"});
    }
    return std::unexpected(db_err(error));
  }
  std::vector<LoadedItem> loaded;
  for (recovery::ManifestItem& item : manifest->items) {
    // Without a stored picture the item is still returned, with an empty `picture`.
    if (!item.image_file) {
      loaded.push_back({std::move(item), std::nullopt});
      continue;
    }
    // One damaged picture costs its own item, not the whole session.
    auto size = store.image_size(id, *item.image_file);
    if (!size) {
      log_skip(item.key, db_err(size.error()).message);
      continue;
    }
    const auto [width, height] = *size;
    // The size is checked before the pixels are read, so an oversized picture is never loaded. The
    // product is taken in 64 bits: 70000x70000 is 4900000000, more than 32 bits hold.
    if (std::uint64_t{width} * height > pixel_limit) {
      log_skip(item.key, fmt::format("image of {}x{} exceeds the pixel limit", width, height));
      continue;
    }
    auto image = store.read_image(id, *item.image_file);
    if (!image) {
      log_skip(item.key, db_err(image.error()).message);
      continue;
    }
    loaded.push_back({std::move(item), lv_engine::Raster{image->width, image->height, std::move(image->rgba)}});
  }
  return loaded;
}

}  // namespace lv_app_lib::session
