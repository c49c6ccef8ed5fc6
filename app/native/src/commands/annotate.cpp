#include <array>

#include "commands/bodies.hpp"
#include "lv_annotate/emoji.hpp"

namespace lv_app_lib::commands {

lv_base::json::Status read_json(const Json& v, NativeEmoji& out, const lv_base::json::ReadContext& ctx) {
  const std::array fields{lv_base::json::required("glyph", out.glyph),
                          lv_base::json::required("png", out.png)};
  return lv_base::json::read_record(v, "struct NativeEmoji", fields, ctx);
}

// One at a time, in the order sent: a refused item stops the call, and the items before it stay
// registered, so the front end learns exactly which picture it must not rely on.
Outcome register_native_emoji(Context&, std::vector<NativeEmoji> items) {
  for (const NativeEmoji& item : items) {
    if (auto registered = lv_annotate::emoji::set_native_emoji(item.glyph, item.png); !registered) {
      return std::unexpected(CmdError::invalid(registered.error()));
    }
  }
  return Json(nullptr);
}

}  // namespace lv_app_lib::commands
