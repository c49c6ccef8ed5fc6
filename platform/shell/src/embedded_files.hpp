#pragma once
// The front end's files, built into the executable: the front end's build output when it exists,
// otherwise a small page saying that the program runs. The table is generated at build time.

#include <optional>
#include <span>
#include <string_view>

namespace lv_shell::detail {

struct EmbeddedFile {
  std::string_view path;  // relative, '/'-separated: "index.html", "assets/index-4f2a.js"
  std::span<const unsigned char> data;
};

// Generated: every file, sorted by path.
std::span<const EmbeddedFile> embedded_files();

struct PageFile {
  std::span<const unsigned char> data;
  std::string_view content_type;
};

// The file that answers a lorvane: request path ("/", "/index.html", "/assets/a.js"); percent-escapes
// are decoded. Nothing for anything not built in.
std::optional<PageFile> find_page_file(std::string_view request_path);

std::string_view content_type_for(std::string_view path);

}  // namespace lv_shell::detail
