/*
 * Finds the ffmpeg program: the absolute folders of PATH are tried in order, then two fixed system
 * folders, and the first executable regular file named ffmpeg wins. Nothing is remembered between
 * calls, so each search sees the current PATH and files.
 */
#include "lv_media/ffmpeg_locator.hpp"

#include "ffmpeg_locator_override.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace lv_media {
namespace {

// Set only while a test's override lives.
std::optional<std::optional<std::filesystem::path>> locator_answer_for_tests;

std::vector<std::filesystem::path> candidate_folders() {
  std::vector<std::filesystem::path> folders;
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest(path);
    for (;;) {
      const std::size_t colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      // Empty and relative entries are skipped, since they would depend on the current folder:
      // "/a::bin:/b" gives /a and /b.
      if (!entry.empty() && entry.front() == '/') folders.emplace_back(entry);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  folders.emplace_back("/usr/local/bin");
  folders.emplace_back("/usr/bin");
  return folders;
}

bool is_executable_file(const std::filesystem::path& candidate) {
  struct stat status {};
  // A folder can pass X_OK too, so the regular-file test is needed; stat follows links, so a link
  // to a program counts.
  return ::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(candidate.c_str(), X_OK) == 0;
}

}  // namespace

FfmpegLocatorOverride::FfmpegLocatorOverride(std::optional<std::filesystem::path> answer) {
  locator_answer_for_tests.emplace(std::move(answer));
}
FfmpegLocatorOverride::~FfmpegLocatorOverride() { locator_answer_for_tests.reset(); }

std::optional<std::filesystem::path> find_ffmpeg() {
  // The outer optional says whether an override lives, the inner one is its answer: an override
  // holding nullopt reports ffmpeg as missing.
  if (locator_answer_for_tests) return *locator_answer_for_tests;
  for (const std::filesystem::path& folder : candidate_folders()) {
    std::filesystem::path candidate = folder / "ffmpeg";
    if (is_executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace lv_media
