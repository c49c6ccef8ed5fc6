#pragma once
// The manifest of a recovery session, "manifest.json": what each saved picture was, with its
// annotations and crop, and which stored picture file holds its pixels.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lv_base/json_read.hpp"

namespace lv_db::recovery {

inline constexpr std::uint32_t manifest_version = 1;

struct ManifestItem {
  std::string key;
  std::optional<std::string> source_path;
  std::string file_name;
  lv_base::json::Json annotations;
  lv_base::json::Json crop;
  std::optional<std::uint64_t> image_doc_id;
  std::optional<std::uint64_t> source_modified_ms;
  std::optional<std::uint64_t> source_size;
  std::optional<std::string> image_file;
  friend bool operator==(const ManifestItem&, const ManifestItem&) = default;
};

struct Manifest {
  std::uint32_t version = manifest_version;
  std::string session_id;
  std::uint32_t pid = 0;
  std::string window;
  std::uint64_t created_ms = 0;
  std::uint64_t updated_ms = 0;
  std::vector<ManifestItem> items;
  friend bool operator==(const Manifest&, const Manifest&) = default;
};

// Pretty-printed with two spaces, every key written, absent values as null.
std::string manifest_text(const Manifest& manifest);
// The JSON reader's message for the first fault.
std::expected<Manifest, std::string> parse_manifest(std::string_view text);

}  // namespace lv_db::recovery
