#pragma once
// The fixed set of commands the front end may call, looked up by exact name.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/command.hpp"

namespace lv_app_lib::commands {

class CommandTable {
 public:
  // Refuses a table that names a command twice ("duplicate command {name}").
  static std::expected<CommandTable, std::string> make(std::vector<Command> commands);

  // The command of exactly that name (case-sensitive, no trimming), or nullptr.
  const Command* find(std::string_view name) const;

  std::span<const Command> commands() const { return commands_; }

 private:
  explicit CommandTable(std::vector<Command> commands);

  std::vector<Command> commands_;
  std::unordered_map<std::string_view, std::size_t> by_name_;
  std::size_t shortest_ = 0;
  std::size_t longest_ = 0;
};

// The 115 commands of the front end.
const CommandTable& command_table();

}  // namespace lv_app_lib::commands
