/*
 * Answers scheme requests away from the calling thread: thumbnail paths go to the thumbnail pool,
 * all others to the runtime's blocking pool. Either way protocol::answer makes the reply and
 * into_response adds the headers.
 */
#include "lv_app_lib/lv_scheme.hpp"

#include <string>
#include <utility>

#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/protocol.hpp"
#include "lv_shell/config.hpp"

namespace lv_app_lib {

lv_shell::SchemeReply into_response(SchemeReply reply) {
  return {
      reply.status,
      std::string(reply.content_type),
      std::move(reply.body),
      {{"Access-Control-Allow-Origin", std::string(lv_shell::app_origin)}, {"Cache-Control", "no-store"}}};
}

lv_shell::SchemeHandler lv_scheme_handler(std::shared_ptr<AppState> state, std::shared_ptr<ThumbPool> thumbs,
                                          Runtime& runtime) {
  // The handler shares ownership of the state and the thumbnail pool but only refers to the
  // runtime, which must therefore outlive it.
  return [state = std::move(state), thumbs = std::move(thumbs), &runtime](
             lv_shell::SchemeRequest request, std::unique_ptr<lv_shell::SchemeResponder> responder) {
    std::string path = std::move(request.path);
    if (protocol::is_thumbnail_path(path)) {
      // The first function computes the reply and the second delivers it, taking the responder
      // along because it has a single owner.
      thumbs->execute([state, path = std::move(path)] { return protocol::answer(path, *state); },
                      [responder = std::move(responder)](SchemeReply reply) mutable {
                        responder->answer(into_response(std::move(reply)));
                      });
      return;
    }
    runtime.blocking().execute([state, path = std::move(path), responder = std::move(responder)] {
      responder->answer(into_response(protocol::answer(path, *state)));
    });
  };
}

}  // namespace lv_app_lib
