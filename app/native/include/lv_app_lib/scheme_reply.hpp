#pragma once
// What an lv: request is answered with before the shell turns it into a response.

#include <cstdint>
#include <string>
#include <string_view>

namespace lv_app_lib {

struct SchemeReply {
  std::uint16_t status = 200;
  std::string_view content_type;  // a static text
  std::string body;               // the payload, or the UTF-8 text of an error message

  // A plain-text answer ("text/plain; charset=utf-8").
  static SchemeReply text(std::uint16_t status, std::string message);
};

}  // namespace lv_app_lib
