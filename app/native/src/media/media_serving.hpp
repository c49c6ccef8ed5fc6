#pragma once
// The run's loopback media server as the commands see it: the server, or why it could not start (the
// program still runs; only media playback in the pages is lost).

#include <memory>
#include <string>

#include "lv_media_server/media_server.hpp"

namespace lv_app_lib::media {

struct MediaServing {
  std::unique_ptr<lv_media_server::MediaServer> server;
  std::string failure;  // set when `server` is none
};

// Starts the server for pages of the app's origin; a failure is logged and kept.
std::shared_ptr<MediaServing> start_media_serving();

}  // namespace lv_app_lib::media
