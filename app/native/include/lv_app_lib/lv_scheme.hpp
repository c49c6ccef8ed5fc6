#pragma once
// The lv: scheme on the shell: each request is answered on a worker (thumbnails on the thumbnail
// workers, the rest on the blocking pool) and the shell finishes it on its main loop.

#include <memory>

#include "lv_app_lib/runtime.hpp"
#include "lv_app_lib/scheme_reply.hpp"
#include "lv_app_lib/thumb_pool.hpp"
#include "lv_shell/scheme.hpp"

namespace lv_app_lib {

class AppState;

// The answer with its content type, "Access-Control-Allow-Origin" naming the app's own origin (no other
// origin may read pictures) and "Cache-Control" "no-store".
lv_shell::SchemeReply into_response(SchemeReply reply);

// Returns at once from each request. `runtime` must outlive the handler.
lv_shell::SchemeHandler lv_scheme_handler(std::shared_ptr<AppState> state, std::shared_ptr<ThumbPool> thumbs,
                                          Runtime& runtime);

}  // namespace lv_app_lib
