#pragma once
// Unpacks an update package, a gzip-compressed tar archive holding one folder, into a fresh folder.
// The archive is hostile until unpacked: absolute names, "..", links that lead outside, special files
// and archives that grow past a budget are refused, and nothing is written through a link.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace lv_app_lib::support {

// More than this is not an update of this program.
struct UnpackBudget {
  std::uint64_t bytes = std::uint64_t{2} << 30;
  std::size_t entries = 100'000;
};

// What a package must hold to replace an installation: one folder named as the installed one, with
// the program in it as a regular file.
struct BundleLayout {
  std::string folder;
  std::string program;
};

// Unpacks `archive` into `into` (an existing empty folder) and answers the one folder it held.
std::expected<std::filesystem::path, std::string> unpack_package(std::span<const unsigned char> archive,
                                                                 const std::filesystem::path& into,
                                                                 const BundleLayout& layout,
                                                                 UnpackBudget budget = {});

}  // namespace lv_app_lib::support
