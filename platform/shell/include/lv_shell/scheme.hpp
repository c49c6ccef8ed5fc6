#pragma once
// Custom URI schemes that the core serves itself (the lv: scheme): the request as the handler sees it
// and its one-shot answer.

#include <functional>
#include <memory>
#include <string>

#include "lv_shell/call.hpp"

namespace lv_shell {

struct SchemeRequest {
  std::string method;
  std::string path;  // percent-encoding left as sent; the query is not part of it
  Headers headers;
  std::string window_label;  // empty for a view that is not one of ours
};

struct SchemeReply {
  int status = 200;
  std::string content_type;
  Bytes body;
  Headers headers;  // beyond Content-Type

  static SchemeReply text(int status, std::string message);
};

// Only the first answer counts. Any thread. Destroyed without an answer it answers 500.
class SchemeResponder {
 public:
  virtual ~SchemeResponder() = default;
  virtual void answer(SchemeReply reply) = 0;
};

// Called on the UI thread; may keep the responder and answer later from any thread.
using SchemeHandler = std::function<void(SchemeRequest request, std::unique_ptr<SchemeResponder> responder)>;

}  // namespace lv_shell
