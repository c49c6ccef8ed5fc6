/*
 * Builds a plain-text reply from a status and a copy of the message's bytes.
 */
#include "lv_app_lib/scheme_reply.hpp"

namespace lv_app_lib {

SchemeReply SchemeReply::text(std::uint16_t status, std::string_view message) {
  return {status, "text/plain; charset=utf-8", std::vector<std::uint8_t>(message.begin(), message.end())};
}

}  // namespace lv_app_lib
