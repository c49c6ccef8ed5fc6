#pragma once
// The loopback HTTP server from which the pages play videos and sounds: WebKitGTK's media player
// takes only http(s), blob, data and file addresses, never our own schemes. It listens on 127.0.0.1
// at a port the system picks and serves only the files admitted to it, each under an address that
// carries a secret drawn for this run, so another program on the machine can neither guess an address
// nor fetch any other file through it. Files are read in pieces as the answer is written, never whole.
//
// Thread rules: every call is safe from any thread. The server answers on a thread of its own.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace lv_media_server {

struct ServerError {
  std::string message;
};

class MediaServer {
 public:
  // Starts listening. `page_origin` is the only origin whose pages may read answers from script
  // (CORS); the media element itself needs no such leave.
  static std::expected<std::unique_ptr<MediaServer>, ServerError> start(std::string page_origin);

  ~MediaServer();
  MediaServer(const MediaServer&) = delete;
  MediaServer& operator=(const MediaServer&) = delete;

  // "http://127.0.0.1:<port>", as the pages' content-security policy names it.
  std::string origin() const;

  // Admits a regular file for the rest of the run and answers its address. The same file admitted
  // twice keeps one address. Refuses a path with a NUL byte and anything that is not a regular file.
  std::expected<std::string, ServerError> admit(const std::filesystem::path& file);

  struct Impl;

 private:
  explicit MediaServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace lv_media_server
