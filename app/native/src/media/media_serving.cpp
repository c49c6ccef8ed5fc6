/*
 * Starts the media server and returns a non-null result either way, so callers must test `server`
 * before using it.
 */
#include "media/media_serving.hpp"

#include <spdlog/spdlog.h>

#include "lv_shell/config.hpp"

namespace lv_app_lib::media {

std::shared_ptr<MediaServing> start_media_serving() {
  auto serving = std::make_shared<MediaServing>();
  auto started = lv_media_server::MediaServer::start(std::string(lv_shell::app_origin));
  if (started) {
    serving->server = std::move(*started);
  } else {
    serving->failure = started.error().message;
    spdlog::error("{}", serving->failure);
  }
  return serving;
}

}  // namespace lv_app_lib::media
