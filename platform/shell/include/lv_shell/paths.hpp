#pragma once
// Where the program keeps its files: folders named after the identifier under the user's XDG data,
// cache and state folders (each falling back under $HOME the usual way).

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lv_shell/error.hpp"

namespace lv_shell {

enum class AppDir { data, cache, log };

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment.
std::optional<std::string> process_env(const char* name);

// Pure: resolves through `env`. Fails when neither the XDG variable nor HOME is an absolute path.
std::expected<std::filesystem::path, ShellError> resolve_app_dir(AppDir dir, std::string_view identifier,
                                                                 const EnvLookup& env = process_env);

}  // namespace lv_shell
