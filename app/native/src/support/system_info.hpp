#pragma once
// What the crash report, the diagnostics text and the start-up line say about the system.

#include <string>
#include <string_view>

namespace lv_app_lib::support {

#if defined(__x86_64__)
inline constexpr std::string_view architecture_name = "x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view architecture_name = "aarch64";
#else
inline constexpr std::string_view architecture_name = "unknown";
#endif

// "Debian GNU/Linux 12 (bookworm) [64-bit]": the name, version and code name from an os-release text
// (each left out when missing), then the word size.
std::string system_description_from(std::string_view os_release, int word_bits);
// The same for this machine (/etc/os-release, else /usr/lib/os-release; "Linux" when neither reads).
std::string system_description();

// "Lorvane 0.1.3 on {system} ({architecture})": the first line of a crash report.
std::string crash_header();

}  // namespace lv_app_lib::support
