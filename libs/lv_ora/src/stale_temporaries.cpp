#include "stale_temporaries.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

namespace lv_ora::detail {
namespace {

constexpr std::string_view kSuffix = ".tmp";
constexpr std::uint32_t kMaxNanoseconds = 999'999'999;

// A number written the way the writer writes it: decimal digits, no sign, no leading zero.
template <typename Number>
std::optional<Number> plain_decimal(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A process we may not signal still runs; only "no such process" says it is gone.
bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// The process id in `name` when it is exactly a name the writer gives its temporary files.
std::optional<pid_t> writer_temporary_pid(std::string_view name) {
  if (!name.starts_with('.') || !name.ends_with(kSuffix)) return std::nullopt;
  std::string_view rest = name.substr(1, name.size() - 1 - kSuffix.size());
  const std::size_t dash = rest.rfind('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto nanoseconds = plain_decimal<std::uint32_t>(rest.substr(dash + 1));
  if (!nanoseconds || *nanoseconds > kMaxNanoseconds) return std::nullopt;
  rest = rest.substr(0, dash);
  const std::size_t dot = rest.rfind('.');
  // The archive's own name comes before the dot and is never empty.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const auto pid = plain_decimal<pid_t>(rest.substr(dot + 1));
  if (!pid || *pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace

void remove_stale_temporaries(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::filesystem::path& path = entries->path();
    const auto pid = writer_temporary_pid(path.filename().native());
    struct stat status;
    if (!pid || ::lstat(path.c_str(), &status) != 0) continue;
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || !process_gone(*pid)) continue;
    ::unlink(path.c_str());
  }
}

}  // namespace lv_ora::detail
