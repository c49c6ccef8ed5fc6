#pragma once
// Files dropped on a window from other programs arrive as a text/uri-list. Only files on this machine
// become paths; addresses of other hosts, other schemes and undecodable ones are left out.

#include <string>
#include <string_view>
#include <vector>

namespace lv_shell::detail {

// The event a page hears when files are dropped on its window: {"paths": [...]}.
inline constexpr std::string_view file_drop_event = "window:file-drop";

// The local paths named by a text/uri-list (RFC 2483: one address a line, '#' lines are comments), in
// order. Text after a NUL is not read; names that are not UTF-8 are left out.
std::vector<std::string> local_paths_in_uri_list(std::string_view uri_list);

// The event payload for `paths`.
std::string file_drop_payload(const std::vector<std::string>& paths);

}  // namespace lv_shell::detail
