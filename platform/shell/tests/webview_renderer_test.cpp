/*
 * Checks what choose_webview_renderer does to one environment variable for different device
 * folders. A table of cases runs through a helper that builds the folder in a scratch directory,
 * puts the variable in its starting state, makes the call and reads the variable back. The
 * variable belongs to the whole process, so the helper sets or clears it before each call and
 * clears it afterwards.
 */
#include "webview_renderer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "lv_test/scratch_dir.hpp"

namespace lv_shell::detail {
namespace {

constexpr const char* kVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";

// The variable's value after the choice, from `before` (none: unset) and a device folder holding
// `nodes` (none: no such folder).
std::optional<std::string> chosen(std::optional<std::string> before, std::optional<std::vector<std::string>> nodes) {
  lv_test::ScratchDir scratch;
  const auto devices = scratch / "dri";
  // No list means the folder is never created and the path does not exist; an empty list would
  // give an existing, empty folder.
  if (nodes) {
    std::filesystem::create_directory(devices);
    for (const std::string& node : *nodes) std::ofstream(devices / node) << "";
  }
  if (before) ::setenv(kVariable, before->c_str(), 1);
  else ::unsetenv(kVariable);
  choose_webview_renderer(devices);
  const char* after = std::getenv(kVariable);
  // Copied before the unsetenv below, as getenv's pointer may not outlast a change to the
  // environment.
  std::optional<std::string> value = after ? std::optional<std::string>(after) : std::nullopt;
  ::unsetenv(kVariable);
  return value;
}

TEST(WebviewRenderer, SkipsTheDmabufRendererOnlyWithoutARenderNode) {
  struct Case {
    const char* what;
    std::optional<std::string> before;
    std::optional<std::vector<std::string>> nodes;
    std::optional<std::string> after;
  };
  const std::vector<std::string> gpu{"card0", "renderD128"}, display_only{"card0"};
  const Case cases[] = {
      {"no device folder", std::nullopt, std::nullopt, "1"},
      {"a display card without a render node", std::nullopt, display_only, "1"},
      {"a render node", std::nullopt, gpu, std::nullopt},
      {"the user's own choice, without a render node", "0", std::nullopt, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(chosen(c.before, c.nodes), c.after);
  }
}

}  // namespace
}  // namespace lv_shell::detail
