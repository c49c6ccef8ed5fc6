/*
 * Recognises cloud-storage folders by name and lists them for a home folder. find gathers the
 * fixed iCloud folder and the candidates of two roots, has classify judge each name, and then
 * drops folders that resolve to the same place. display_names works on such a list and adds an
 * account only where a service occurs more than once. File system errors are never reported: what
 * cannot be read is left out.
 */
#include "desktop/cloud_folders.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <system_error>

#include "lv_base/utf8.hpp"

namespace lv_app_lib::cloud {
namespace {

namespace fs = std::filesystem;

struct Prefix {
  std::string_view text;  // lower case
  std::string_view id;
  std::string_view name;
};

// Tried in order, and the first entry that fits wins. An entry that begins another one, followed
// there by a space or hyphen, would have to come after it. Two spellings share the id "gdrive", so
// they count as one service.
constexpr Prefix prefixes[] = {
    {"dropbox", "dropbox", "Dropbox"},        {"googledrive", "gdrive", "Google Drive"},
    {"google drive", "gdrive", "Google Drive"}, {"onedrive", "onedrive", "OneDrive"},
    {"iclouddrive", "icloud", "iCloud Drive"},  {"box", "box", "Box"},
};

constexpr Provider icloud_drive{"icloud", "iCloud Drive", std::nullopt};

// Every prefix is ASCII, and no other character lower-cases to the ASCII letters they use (U+0130
// becomes "i" and a combining dot, which then fails the match), so comparing with ASCII letters folded
// matches what a full Unicode lower-casing would.
bool starts_with_folded(std::string_view name, std::string_view lower_prefix) {
  if (name.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_prefix[i]) return false;
  }
  return true;
}

bool equal_ignoring_ascii_case(std::string_view text, std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  // starts_with_folded folds only its first argument, hence the lowered copy of name. The equal
  // sizes turn the prefix test into a full comparison.
  return text.size() == lower.size() && starts_with_folded(text, lower);
}

bool trimmed_away(char32_t c) { return c == U'-' || lv_base::utf8::is_white_space(c); }

// `rest` without leading and trailing hyphens and white space.
std::string_view trim_label(std::string_view rest) {
  // These start values keep start >= end when nothing but hyphens and white space is found, which
  // yields an empty view. For " - Team" they end as 3 and 7, giving "Team"; hyphens and spaces
  // inside a label survive.
  std::size_t start = rest.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < rest.size();) {
    auto [c, length] = lv_base::utf8::next(rest, i);
    if (!trimmed_away(c)) {
      start = std::min(start, i);
      end = i + length;
    }
    i += length;
  }
  return start < end ? rest.substr(start, end - start) : std::string_view{};
}

bool is_folder(const fs::path& path) {
  // The error_code form does not throw, so a missing or unreadable path counts as no folder. Links
  // are followed.
  std::error_code ec;
  return fs::is_directory(path, ec);
}

}  // namespace

std::optional<Provider> classify(std::string_view folder_name) {
  for (const Prefix& prefix : prefixes) {
    if (!starts_with_folded(folder_name, prefix.text)) continue;
    const std::string_view rest = folder_name.substr(prefix.text.size());
    // The service name must end here or be followed by a space or hyphen: "Boxes" leaves "es" and
    // is passed over.
    if (!rest.empty() && rest.front() != ' ' && rest.front() != '-') continue;
    Provider provider{prefix.id, prefix.name, std::nullopt};
    const std::string_view label = trim_label(rest);
    // A label that merely repeats the service's name, as in "Dropbox - Dropbox", is no account and
    // is left out.
    if (!label.empty() && !equal_ignoring_ascii_case(label, prefix.name)) provider.label = std::string(label);
    return provider;
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, fs::path>> candidates(const fs::path& root) {
  std::vector<std::pair<std::string, fs::path>> found;
  std::error_code ec;
  fs::directory_iterator entries(root, ec);
  if (ec) return found;
  // increment(ec) is used because ++ would throw. An error during the listing ends it and keeps
  // the entries read so far.
  for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    if (!is_folder(path)) continue;
    // The name may have lost malformed bytes, so the untouched path travels with it for file
    // access.
    found.emplace_back(lv_base::utf8::lossy(path.filename().native()), path);
  }
  // Directory order is unspecified; sorting makes the result, and which duplicate find keeps,
  // repeatable.
  std::stable_sort(found.begin(), found.end());
  return found;
}

std::vector<CloudFolder> find(const fs::path& home) {
  std::vector<CloudFolder> listed;
  const fs::path icloud = home / "Library/Mobile Documents/com~apple~CloudDocs";
  if (is_folder(icloud)) listed.push_back({icloud_drive, icloud});
  // The order matters: of two routes to one folder, the one listed first is kept below.
  for (const fs::path& root : {home / "Library/CloudStorage", home}) {
    for (auto& [name, path] : candidates(root)) {
      auto provider = classify(name);
      if (!provider) continue;
      fs::path folder = path;
      // Google Drive's files are taken from "My Drive" when that exists, while the label still
      // comes from the outer folder's name.
      if (provider->id == "gdrive" && is_folder(path / "My Drive")) folder = path / "My Drive";
      listed.push_back({std::move(*provider), std::move(folder)});
    }
  }
  std::vector<CloudFolder> kept;
  std::set<fs::path> seen;
  for (CloudFolder& folder : listed) {
    std::error_code ec;
    // Resolving links gives a link in the home folder the same key as its target. The key is only
    // for comparing; the path as found is what gets returned. If resolving fails, that path serves
    // as the key.
    fs::path key = fs::canonical(folder.path, ec);
    if (ec) key = folder.path;
    if (seen.insert(std::move(key)).second) kept.push_back(std::move(folder));
  }
  return kept;
}

std::vector<std::string> display_names(const std::vector<CloudFolder>& folders) {
  std::vector<std::string> names;
  for (const CloudFolder& folder : folders) {
    // The count includes the folder itself, so 2 means there is another one of the same service.
    const auto same = std::count_if(folders.begin(), folders.end(), [&](const CloudFolder& other) {
      return other.provider.id == folder.provider.id;
    });
    const Provider& provider = folder.provider;
    // "OneDrive - Team" beside a plain "OneDrive" gives "OneDrive (Team)" and "OneDrive"; on its
    // own it would be just "OneDrive".
    names.push_back(same >= 2 && provider.label ? fmt::format("{} ({})", provider.name, *provider.label)
                                                : std::string(provider.name));
  }
  return names;
}

}  // namespace lv_app_lib::cloud
