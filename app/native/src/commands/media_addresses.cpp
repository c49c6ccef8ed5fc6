// The addresses from which the pages' media elements play files: the web engine's player reads only
// http(s) addresses, so each file the user opens is admitted to the loopback media server.
#include <fmt/format.h>

#include "commands/bodies.hpp"

namespace lv_app_lib::commands {

Outcome media_url(Context&, std::shared_ptr<media::MediaServing> serving, std::string path) {
  if (!serving->server) {
    return std::unexpected(
        CmdError{ErrorCode::unavailable, fmt::format("media playback is unavailable: {}", serving->failure)});
  }
  auto url = serving->server->admit(path);
  if (!url) return std::unexpected(CmdError{ErrorCode::io, url.error().message});
  return Json(*url);
}

}  // namespace lv_app_lib::commands
