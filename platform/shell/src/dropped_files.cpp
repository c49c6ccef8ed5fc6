#include "dropped_files.hpp"

#include <glib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "lv_base/json_write.hpp"

namespace lv_shell::detail {
namespace {

struct GFreeDeleter {
  void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

// g_filename_from_uri refuses other schemes, relative addresses and escaped '/' or NUL; a host other
// than this machine's names a file we cannot open; a name that is not UTF-8 cannot travel to the page
// and back unchanged.
std::optional<std::string> local_path(const gchar* uri) {
  gchar* host = nullptr;
  GText path(g_filename_from_uri(uri, &host, nullptr));
  GText owned_host(host);
  if (!path) return std::nullopt;
  if (host && g_ascii_strcasecmp(host, "localhost") != 0) return std::nullopt;
  if (!g_utf8_validate(path.get(), -1, nullptr)) return std::nullopt;
  return std::string(path.get());
}

}  // namespace

std::vector<std::string> local_paths_in_uri_list(std::string_view uri_list) {
  std::string text(uri_list.substr(0, uri_list.find('\0')));
  gchar** uris = g_uri_list_extract_uris(text.c_str());
  std::vector<std::string> paths;
  for (gchar** uri = uris; uri && *uri; ++uri) {
    if (auto path = local_path(*uri)) paths.push_back(std::move(*path));
  }
  g_strfreev(uris);
  return paths;
}

std::string file_drop_payload(const std::vector<std::string>& paths) {
  lv_base::json::Json payload = lv_base::json::Json::object();
  payload["paths"] = paths;
  return lv_base::json::to_compact_text(payload);
}

}  // namespace lv_shell::detail
