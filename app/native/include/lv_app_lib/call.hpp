#pragma once
// One command call as the transport delivers it, and the one answer it gets back. Nothing here knows
// the transport: the shell fills a Call and sends the Reply wherever the page waits for it.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lv_app_lib {

struct Payload {
  enum class Kind { json, raw };

  Kind kind = Kind::json;
  std::string body;  // JSON text (an object whose keys are the argument names), or the raw bytes
  std::vector<std::pair<std::string, std::string>> headers;  // as sent; only raw-bytes commands read them

  static Payload json(std::string text) { return {Kind::json, std::move(text), {}}; }
  static Payload raw(std::string bytes, std::vector<std::pair<std::string, std::string>> headers) {
    return {Kind::raw, std::move(bytes), std::move(headers)};
  }
};

struct Reply {
  enum class Kind {
    json,           // the result as compact JSON text
    bytes,          // a raw-bytes result
    command_error,  // a command's failure: {"code","message"} as JSON text
    refusal,        // the frame refused the call before any body ran: a plain text
  };

  Kind kind;
  std::string body;

  friend bool operator==(const Reply&, const Reply&) = default;
};

// Called exactly once per handled call, from whichever thread finished the work.
using Responder = std::move_only_function<void(Reply)>;

struct Call {
  std::string command;
  Payload payload;
  std::string window;  // the calling window's label
  Responder respond;
};

}  // namespace lv_app_lib
