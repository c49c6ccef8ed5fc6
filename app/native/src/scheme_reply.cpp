#include "lv_app_lib/scheme_reply.hpp"

namespace lv_app_lib {

SchemeReply SchemeReply::text(std::uint16_t status, std::string message) {
  return {status, "text/plain; charset=utf-8", std::move(message)};
}

}  // namespace lv_app_lib
