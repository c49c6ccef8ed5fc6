/*
 * Looks up a call's header without regard to ASCII case and builds plain-text replies for scheme
 * handlers.
 */
#include "lv_shell/call.hpp"

#include <strings.h>

#include "lv_shell/scheme.hpp"

namespace lv_shell {

std::optional<std::string_view> Call::header(std::string_view name) const {
  for (const auto& [key, value] : headers_) {
    // Equal sizes are required first, otherwise a longer key starting with `name` would match.
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  }
  return std::nullopt;
}

SchemeReply SchemeReply::text(int status, std::string message) {
  return {status, "text/plain; charset=utf-8", Bytes(message.begin(), message.end()), {}};
}

}  // namespace lv_shell
