/*
 * Writes the refusal texts for calls that can't be bound, and reads arguments out of an
 * Invocation's payload. JSON text is parsed on the first need, by argument or check_json, and the
 * tree is kept for later reads. binder calls check_json after the parameters have been read, so
 * broken text is refused even for a command without keys.
 */
#include "commands/command.hpp"

#include <fmt/format.h>

namespace lv_app_lib::commands {

CmdError background_failure(std::string_view what) {
  return {ErrorCode::io, fmt::format("background task failed: {}", what)};
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view complaint) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, complaint);
}

std::string missing_key(std::string_view key, std::string_view command) {
  // Key "path" of command "open_url" gives "invalid args `path` for command `open_url`: command
  // open_url missing required key path".
  return invalid_args(key, command, fmt::format("command {} missing required key {}", command, key));
}

std::string unreadable_json(std::string_view command, std::string_view complaint) {
  return fmt::format("invalid args for command `{}`: {}", command, complaint);
}

std::string state_not_managed(std::string_view field, std::string_view command) {
  return fmt::format("state not managed for field `{}` on command `{}`", field, command);
}

std::expected<const Json*, std::string> Invocation::argument(std::string_view key) {
  if (payload_.kind == Payload::Kind::raw) {
    return std::unexpected(invalid_args(
        key, command_,
        fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", command_,
                    key)));
  }
  if (auto parsed = parse(); !parsed)
    return std::unexpected(invalid_args(key, command_, parsed.error().message));
  // Null is not an error here: Key turns it into the missing-key refusal, OptionalKey into none.
  if (!arguments_->is_object()) return nullptr;
  auto found = arguments_->find(key);
  if (found == arguments_->end()) return nullptr;
  return &*found;
}

std::expected<void, std::string> Invocation::check_json() {
  // A taken payload has been moved from, so its body no longer holds the caller's text.
  if (payload_taken_ || payload_.kind == Payload::Kind::raw) return {};
  if (auto parsed = parse(); !parsed)
    return std::unexpected(unreadable_json(command_, parsed.error().message));
  return {};
}

std::expected<void, lv_base::json::JsonError> Invocation::parse() {
  // Later calls must stop here, because a successful parse empties the body.
  if (arguments_) return {};
  auto parsed = lv_base::json::parse_strict(payload_.body);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  arguments_ = std::move(*parsed);
  // The text is read: a large body should not be held twice while the command runs.
  std::string().swap(payload_.body);
  return {};
}

}  // namespace lv_app_lib::commands
