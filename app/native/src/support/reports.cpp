/*
 * Prepares the crash report and the diagnostics text from files in the log folder, replacing the
 * home path with a tilde when one is given. take_crash_report returns a report and removes its
 * file; diagnostics_text puts version and system facts above the last log lines. Both read through
 * read_folder_file, which answers nothing for a null folder or a file that cannot be opened, read
 * whole or accepted as UTF-8. home_folder finds the path a caller can pass in as home.
 */
#include "support/reports.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>

#include "lv_base/utf8.hpp"
#include "support/crash_handler.hpp"
#include "support/log_sink.hpp"
#include "support/system_info.hpp"

namespace lv_app_lib::support {
namespace {

constexpr std::size_t kept_log_lines = 80;
// Far past what the log's cap lets it reach: a larger file was not written by us.
constexpr std::size_t max_read_bytes = 16u << 20;

std::optional<std::string> read_folder_file(const LogDir* folder, const char* name) {
  if (folder == nullptr) return std::nullopt;
  auto fd = open_in_folder(folder->fd, name, O_RDONLY);
  if (!fd) return std::nullopt;
  std::string text;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(*fd, chunk, sizeof chunk);
    if (got == 0) break;
    // The size is tested before appending, so text stays within 16 MiB; a larger file gives
    // nothing rather than a cut text.
    if (got < 0 || text.size() + static_cast<std::size_t>(got) > max_read_bytes) {
      ::close(*fd);
      return std::nullopt;
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(*fd);
  if (!lv_base::utf8::is_valid(text)) return std::nullopt;
  return text;
}

// The deque holds views into text and drops the oldest beyond 80, so the lines are copied once, at
// the end. Of 100 lines the last 80 remain, joined without a final line feed.
std::string last_lines(std::string_view text) {
  std::deque<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // A carriage return is removed as part of a line ending; an unfinished last line keeps its
    // own.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (lines.size() > kept_log_lines) lines.pop_front();
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out.append(lines[i]);
  }
  return out;
}

}  // namespace

std::string anonymize(std::string_view text, std::string_view home) {
  // A home of "/" would turn each slash into a tilde, and an empty one would match at 0 without
  // end, since nothing would be removed.
  if (home.size() <= 1) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (;;) {
    const std::size_t found = text.find(home);
    if (found == std::string_view::npos) break;
    out.append(text.substr(0, found)).append("~");
    // The search goes on behind the match: with home "/home/u", "/home/u/a /home/u/b" becomes "~/a
    // ~/b".
    text.remove_prefix(found + home.size());
  }
  out.append(text);
  return out;
}

std::optional<std::string> home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return lv_base::utf8::lossy(home);
  // Reached when HOME is unset or empty. The entry's strings, pw_dir among them, lie in buffer, so
  // the path is converted before the function returns.
  struct passwd entry{};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return std::nullopt;
  return lv_base::utf8::lossy(found->pw_dir);
}

std::optional<std::string> take_crash_report(const LogDir* folder, const std::optional<std::string>& home) {
  // The removal below comes after a complete read, so an unreadable report is left in place, and
  // before the blank test, so a blank one is cleared away too.
  auto text = read_folder_file(folder, crash_file_name);
  if (!text) return std::nullopt;
  ::unlinkat(folder->fd, crash_file_name, 0);
  if (home) *text = anonymize(*text, *home);
  if (lv_base::utf8::trim_white_space(*text).empty()) return std::nullopt;
  return text;
}

std::optional<std::string> log_file_path(const LogDir* folder) {
  if (folder == nullptr) return std::nullopt;
  const std::filesystem::path file = folder->path / log_file_name;
  struct stat info{};
  // When stat fails on the log file, the folder's path is given instead.
  return lv_base::utf8::lossy((::stat(file.c_str(), &info) == 0 ? file : folder->path).native());
}

std::string diagnostics_text(const DiagnosticsFacts& facts, const LogDir* folder,
                             const std::optional<std::string>& home) {
  std::string out = fmt::format("Lorvane {}\nSystem: {} ({})\nWebView: {}\nUpdates: {}\n", facts.version,
                                facts.system, architecture_name, facts.web_engine,
                                facts.updates_configured ? "on" : "off");
  if (auto log = read_folder_file(folder, log_file_name)) {
    out.append("\n--- last log lines ---\n").append(last_lines(*log)).append("\n");
  }
  // Runs over the finished text, so the home path is replaced in the facts as well as in the log
  // lines.
  return home ? anonymize(out, *home) : out;
}

}  // namespace lv_app_lib::support
