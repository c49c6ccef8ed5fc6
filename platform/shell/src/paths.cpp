/*
 * Picks an application folder from the environment, trying the XDG variable first and a fixed
 * folder under HOME second.
 */
#include "lv_shell/paths.hpp"

#include <cstdlib>

namespace lv_shell {
namespace {

struct DirRule {
  const char* xdg_variable;
  const char* home_fallback;  // relative to $HOME
};

DirRule rule_for(AppDir dir) {
  switch (dir) {
    case AppDir::data: return {"XDG_DATA_HOME", ".local/share"};
    case AppDir::cache: return {"XDG_CACHE_HOME", ".cache"};
    case AppDir::log: return {"XDG_STATE_HOME", ".local/state"};
  }
  return {"XDG_DATA_HOME", ".local/share"};
}

// The XDG rules ignore a relative value.
std::optional<std::filesystem::path> absolute_value(const EnvLookup& env, const char* name) {
  // Unset, empty and relative values all give none, so the caller moves on to its next choice.
  auto value = env(name);
  if (!value || value->empty()) return std::nullopt;
  std::filesystem::path path(*value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

std::optional<std::string> process_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  // Copied, because a later change to the environment may invalidate getenv's pointer.
  return std::string(value);
}

std::expected<std::filesystem::path, ShellError> resolve_app_dir(AppDir dir, std::string_view identifier,
                                                                 const EnvLookup& env) {
  // With XDG_CACHE_HOME unset and HOME=/home/u, the cache folder of "app" is /home/u/.cache/app.
  // The identifier must be relative: joining an absolute path would discard the base.
  DirRule rule = rule_for(dir);
  if (auto base = absolute_value(env, rule.xdg_variable)) return *base / identifier;
  if (auto home = absolute_value(env, "HOME")) return *home / rule.home_fallback / identifier;
  return std::unexpected(ShellError{std::string("cannot find the folder: neither ") + rule.xdg_variable +
                                    " nor HOME is an absolute path"});
}

}  // namespace lv_shell
