/*
 * Checks where the program's data, cache and log folders lie: the matching XDG variable first,
 * then a default below HOME, with the identifier appended. A fake environment is passed in, so the
 * results do not depend on the machine.
 */
#include "lv_shell/paths.hpp"

#include <gtest/gtest.h>

#include <map>

namespace lv_shell {
namespace {

EnvLookup env_of(std::map<std::string, std::string> values) {
  // The map is captured by copy, so the lookup stays valid after the argument is gone.
  return [values](const char* name) -> std::optional<std::string> {
    auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

TEST(Paths, XdgFoldersFirstThenHome) {
  struct Case {
    AppDir dir;
    std::map<std::string, std::string> env;
    const char* expected;
  };
  // A relative XDG value is passed over as if unset: "relative" leads to /h/.local/state/id.App.
  const Case cases[] = {
      {AppDir::data, {{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/h"}}, "/x/data/id.App"},
      {AppDir::cache, {{"XDG_CACHE_HOME", "/x/cache"}}, "/x/cache/id.App"},
      {AppDir::log, {{"XDG_STATE_HOME", "/x/state"}}, "/x/state/id.App"},
      {AppDir::data, {{"HOME", "/h"}}, "/h/.local/share/id.App"},
      {AppDir::cache, {{"XDG_CACHE_HOME", ""}, {"HOME", "/h"}}, "/h/.cache/id.App"},
      {AppDir::log, {{"XDG_STATE_HOME", "relative"}, {"HOME", "/h"}}, "/h/.local/state/id.App"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    auto dir = resolve_app_dir(c.dir, "id.App", env_of(c.env));
    ASSERT_TRUE(dir) << dir.error().message;
    EXPECT_EQ(dir->string(), c.expected);
  }
}

TEST(Paths, FailsWithoutAnyAbsoluteBase) {
  // HOME is set but relative, so no base is left.
  auto dir = resolve_app_dir(AppDir::cache, "id.App", env_of({{"HOME", "h"}}));
  ASSERT_FALSE(dir);
  EXPECT_EQ(dir.error().message,
            "cannot find the folder: neither XDG_CACHE_HOME nor HOME is an absolute path");
}

}  // namespace
}  // namespace lv_shell
