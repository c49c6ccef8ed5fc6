#pragma once
// What an lv: request is answered with before the shell turns it into a response.

#include <cstdint>
#include <string_view>
#include <vector>

namespace lv_app_lib {

struct SchemeReply {
  std::uint16_t status = 200;
  std::string_view content_type;   // a static text
  std::vector<std::uint8_t> body;  // the payload, or the UTF-8 text of an error message

  // A plain-text answer ("text/plain; charset=utf-8").
  static SchemeReply text(std::uint16_t status, std::string_view message);
};

}  // namespace lv_app_lib
