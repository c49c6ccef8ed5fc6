#pragma once
// The texts that leave the program for the user's eyes: the crash report left by an earlier run and
// the diagnostics summary. Both carry "~" in place of the user's home folder.

#include <optional>
#include <string>
#include <string_view>

#include "support/log_folder.hpp"

namespace lv_app_lib::support {

// `text` with every occurrence of `home` replaced by "~"; unchanged when `home` is "" or "/".
std::string anonymize(std::string_view text, std::string_view home);

// The user's home folder as text ($HOME, else the password database), or none.
std::optional<std::string> home_folder();

// The crash report in `folder`, deleted once read; none when there is no folder, no readable UTF-8
// report, or only white space in it. A report that cannot be read is left in place.
std::optional<std::string> take_crash_report(const LogDir* folder, const std::optional<std::string>& home);

// The log file's path, or the folder's while the file is missing; none without a log folder. Bytes
// that are not UTF-8 read as U+FFFD.
std::optional<std::string> log_file_path(const LogDir* folder);

struct DiagnosticsFacts {
  std::string version;
  std::string system;
  std::string web_engine;
  bool updates_configured;
};

// The four summary lines, then (when the log file reads as UTF-8) an empty line, the header
// "--- last log lines ---" and the log's last 80 lines; anonymised when `home` is known.
std::string diagnostics_text(const DiagnosticsFacts& facts, const LogDir* folder,
                             const std::optional<std::string>& home);

}  // namespace lv_app_lib::support
