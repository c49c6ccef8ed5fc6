#pragma once
// One command call from a page, as the shell hands it to the core's command sink, and the one-shot
// answer that goes back. The shell checks the page's origin and the caller's permissions first; the
// sink sees only calls it may run.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace lv_shell {

using Bytes = std::vector<std::uint8_t>;

// The body of a call: JSON text (an object of arguments) or raw bytes (sent as an ArrayBuffer). Both
// keep the buffer the body was read into, so that a large body is not copied on its way to a command.
struct JsonText {
  std::string text;
};
struct RawBytes {
  std::string bytes;
};
using Payload = std::variant<JsonText, RawBytes>;

// Header names are lower case.
using Headers = std::vector<std::pair<std::string, std::string>>;

// Sends the answer of one call. Only the first answer counts; later ones are ignored. May be used
// from any thread: the answer reaches the page through the UI thread. Destroyed without an answer,
// it answers with a refusal, so that no page waits forever.
class Responder {
 public:
  virtual ~Responder() = default;
  // 200 with the JSON text of the result.
  virtual void json(std::string text) = 0;
  // 200 with raw bytes.
  virtual void bytes(Bytes data) = 0;
  // A failed command: the error's JSON ({"code", "message"}) with an error status.
  virtual void error(std::string json_text, int status = 400) = 0;
  // A refusal by the frame (unknown command, unreadable arguments): plain text with a status.
  virtual void refuse(std::string text, int status = 400) = 0;
};

class Call {
 public:
  Call(std::string command, Payload payload, Headers headers, std::string window_label,
       std::unique_ptr<Responder> responder)
      : command_(std::move(command)),
        payload_(std::move(payload)),
        headers_(std::move(headers)),
        window_label_(std::move(window_label)),
        responder_(std::move(responder)) {}
  Call(Call&&) = default;
  Call& operator=(Call&&) = default;

  const std::string& command() const { return command_; }
  const Payload& payload() const { return payload_; }
  // Moves the payload out, leaving an empty one.
  Payload take_payload() { return std::exchange(payload_, Payload{}); }
  const Headers& headers() const { return headers_; }
  // The first header of that name (any letter case), if sent.
  std::optional<std::string_view> header(std::string_view name) const;
  // The label of the calling window, as the shell knows it (never as the page claims it).
  const std::string& window_label() const { return window_label_; }

  // Null once the call was moved from.
  Responder* responder() const { return responder_.get(); }

 private:
  std::string command_;
  Payload payload_;
  Headers headers_;
  std::string window_label_;
  std::unique_ptr<Responder> responder_;
};

// Implemented by the core's dispatcher.
class CommandSink {
 public:
  virtual ~CommandSink() = default;
  // Called on the UI thread for every application command. Returns false for a name the sink does
  // not know, leaving the call's name, window and responder as they were (its payload may be gone):
  // the shell then refuses it. To answer later, move the call (or its responder) away.
  virtual bool handle(Call& call) = 0;
};

}  // namespace lv_shell
