#pragma once
// What start-up reads from the process before the shell runs: the image store's memory budget and the
// launch paths, and the same path filter for the paths a later launch hands over.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lv_app_lib {

// 1536 MiB.
inline constexpr std::uint64_t default_memory_budget = 1536ull << 20;

// The budget in bytes for the value of LV_MEMORY_BUDGET_MB (none when unset): a whole number of MiB,
// white space around it ignored, one leading "+" allowed. Anything else, zero, and numbers whose byte
// count would not fit in 64 bits give the default.
std::uint64_t memory_budget_from(std::optional<std::string_view> mebibytes);

// The canonical absolute paths of the arguments after the program's own that name an existing file or
// folder, in command-line order, duplicates kept. Others, and paths that are not UTF-8, are dropped.
std::vector<std::string> initial_paths_from_args(std::span<const std::string> args);

// The same for the arguments of a later launch (without the program's name), relative ones taken from
// that launch's working folder.
std::vector<std::string> second_launch_paths(std::span<const std::string> args, const std::string& cwd);

}  // namespace lv_app_lib
