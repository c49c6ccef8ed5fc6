#pragma once
// A menu host without a display: it keeps every bar installed and every refill, as lines of text.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "menu/menu_host.hpp"

namespace lv_app_lib::testing {

// One line per entry: "id|label|key" for an item ("!" marks a disabled one), "*label" for the
// desktop's own items, "-" for a separator, ">id|title" for a submenu.
inline std::vector<std::string> lines(const std::vector<lv_shell::MenuEntry>& entries) {
  std::vector<std::string> out;
  for (const lv_shell::MenuEntry& entry : entries) {
    if (const auto* item = std::get_if<lv_shell::MenuItem>(&entry)) {
      out.push_back((item->enabled ? "" : "!") + item->id + "|" + item->label + "|" + item->accelerator.value_or(""));
    } else if (const auto* system = std::get_if<lv_shell::SystemMenuItem>(&entry)) {
      out.push_back("*" + system->label);
    } else if (const auto* submenu = std::get_if<lv_shell::Submenu>(&entry)) {
      out.push_back(">" + submenu->id + "|" + submenu->title);
    } else {
      out.push_back("-");
    }
  }
  return out;
}

class FakeMenuHost final : public menu::MenuHost {
 public:
  std::expected<void, lv_shell::ShellError> install(const lv_shell::MenuBar& bar) override {
    installed.push_back(bar);
    return {};
  }
  std::expected<void, lv_shell::ShellError> refill(std::string_view id, const std::vector<lv_shell::MenuEntry>& entries) override {
    refills.emplace_back(std::string(id), lines(entries));
    return {};
  }
  std::size_t screen_count() override { return screens; }
  std::vector<std::string> share_titles() override { return services; }

  std::vector<lv_shell::MenuBar> installed;
  std::vector<std::pair<std::string, std::vector<std::string>>> refills;
  std::size_t screens = 1;
  std::vector<std::string> services;
};

}  // namespace lv_app_lib::testing
