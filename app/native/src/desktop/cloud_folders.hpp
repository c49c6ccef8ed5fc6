#pragma once
// Finding the local folders of the cloud-storage services (iCloud Drive, Dropbox, Google Drive,
// OneDrive, Box) under a home folder, and naming them. Reads the file system only; any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lv_app_lib::cloud {

struct Provider {
  std::string_view id;    // "dropbox", "gdrive", "onedrive", "icloud" or "box"
  std::string_view name;  // "Dropbox", "Google Drive", ...
  std::optional<std::string> label;  // the account, taken from the folder's name

  friend bool operator==(const Provider&, const Provider&) = default;
};

struct CloudFolder {
  Provider provider;
  std::filesystem::path path;
};

// The provider a folder's name belongs to ("Dropbox", "GoogleDrive-Work", "OneDrive - Team"); none
// when the name only contains a provider's name later or runs on past it ("Dropboxes").
std::optional<Provider> classify(std::string_view folder_name);

// The folders directly inside `root` (links to folders included) as (name, path), sorted by name and
// then path, byte by byte. A root that cannot be listed gives none.
std::vector<std::pair<std::string, std::filesystem::path>> candidates(const std::filesystem::path& root);

// The fixed iCloud Drive folder, then the providers' folders in home/Library/CloudStorage, then those
// directly in the home folder; a folder reached twice (through a link, say) is kept where it was
// found first.
std::vector<CloudFolder> find(const std::filesystem::path& home);

// One name per folder, in order: the provider's name, followed by the account in parentheses when
// the provider has several folders and this one carries an account.
std::vector<std::string> display_names(const std::vector<CloudFolder>& folders);

}  // namespace lv_app_lib::cloud
