#include <array>

#include "commands/bodies.hpp"

namespace lv_app_lib::commands {

lv_base::json::Status read_json(const Json& v, NativeEmoji& out, const lv_base::json::ReadContext& ctx) {
  const std::array fields{lv_base::json::required("glyph", out.glyph),
                          lv_base::json::required("png", out.png)};
  return lv_base::json::read_record(v, "struct NativeEmoji", fields, ctx);
}

}  // namespace lv_app_lib::commands
