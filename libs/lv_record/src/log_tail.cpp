/*
 * Boils the end of a log down to one line for an error message. `log_tail` reads the last bytes of
 * the file and `last_lines` picks the lines from them; a file that cannot be read gives an empty
 * text, not an error.
 */
#include "log_tail.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace lv_record {
namespace {

// A recorder that filled the disk with complaints must not fill the memory too.
constexpr off_t kTailBytes = 64 * 1024;

// An empty line counts as blank too, since `all_of` holds for no characters.
bool blank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

}  // namespace

std::string last_lines(std::string_view text) {
  std::vector<std::string_view> kept;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!blank(line)) kept.push_back(line);
  }
  std::string joined;
  // With five lines kept it starts at index 2.
  for (std::size_t i = kept.size() > 3 ? kept.size() - 3 : 0; i < kept.size(); ++i) {
    if (!joined.empty()) joined += " / ";
    joined += kept[i];
  }
  return joined;
}

std::string log_tail(const std::filesystem::path& log) {
  // Without O_NONBLOCK the open could wait on a named pipe for a writer; the type is then checked
  // on the open descriptor.
  const int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat status {};
  std::string text;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    // When the file is longer than the tail, the erase below leaves the first newline in front,
    // which `last_lines` drops as a blank line.
    const off_t from = std::max<off_t>(0, status.st_size - kTailBytes);
    text.resize(std::size_t(status.st_size - from));
    const ssize_t got = ::pread(fd, text.data(), text.size(), from);
    text.resize(got > 0 ? std::size_t(got) : 0);
    // A cut through the first line would show half of it.
    if (from > 0) text.erase(0, std::min(text.size(), text.find('\n')));
  }
  ::close(fd);
  return last_lines(text);
}

}  // namespace lv_record
