/*
 * Answers WebKit's custom scheme requests, from memory or from a stream. A responder wraps a
 * PendingRequest, which holds the request until the first answer and passes it to finish_request
 * on the UI thread. A responder destroyed without an answer sends a 500 reply itself, so the page
 * is not left waiting.
 */
#include "scheme_reply.hpp"

#include <atomic>
#include <cctype>
#include <utility>

#include "../ipc_route.hpp"
#include "compat.hpp"
#include "ui_thread.hpp"

namespace lv_shell::detail {
namespace {

// Lower-cases names so that lookups need not care about case; repeated headers stay separate
// entries. The unsigned char cast is needed because tolower is undefined for negative values.
void add_header(const char* name, const char* value, gpointer sink) {
  std::string key(name);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static_cast<Headers*>(sink)->emplace_back(std::move(key), value);
}

// The caller owns the result. Headers are appended to those from compat::response_headers, so a
// name present in both is sent twice.
WebKitURISchemeResponse* new_response(GInputStream* stream, gint64 length, int status,
                                      const std::string& content_type, const Headers& headers) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* soup_headers = compat::response_headers(content_type);
  for (const auto& [name, value] : headers)
    soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, soup_headers);  // takes ownership
  return response;
}

// Owns one reference on a request and finishes it exactly once, on the UI thread.
class PendingRequest {
 public:
  // The extra reference keeps the request alive after WebKit's callback returns, as the answer may
  // come much later.
  explicit PendingRequest(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  bool answered() const { return answered_.load(); }

  void answer(SchemeReply reply) {
    // The atomic exchange lets one caller through even when threads race; later replies are
    // dropped.
    if (answered_.exchange(true)) return;
    WebKitURISchemeRequest* request = std::exchange(request_, nullptr);
    auto finish = [request, reply = std::move(reply)]() mutable {
      finish_request(request, std::move(reply));
      g_object_unref(request);
    };
    // WebKit objects are touched on the UI thread only. From another thread the closure carries
    // request and reply over, and the reference is released there too.
    if (on_ui_thread()) {
      finish();
    } else {
      post_to_main_loop(std::move(finish));
    }
  }

 private:
  // Null once answered. No destructor releases it, so the owner must answer before it goes away.
  WebKitURISchemeRequest* request_;
  std::atomic<bool> answered_{false};
};

class GtkSchemeResponder final : public SchemeResponder {
 public:
  explicit GtkSchemeResponder(WebKitURISchemeRequest* request) : pending_(request) {}
  ~GtkSchemeResponder() override {
    if (!pending_.answered()) pending_.answer(SchemeReply::text(500, "the request ended without an answer"));
  }
  void answer(SchemeReply reply) override { pending_.answer(std::move(reply)); }

 private:
  PendingRequest pending_;
};

class IpcResponder final : public Responder {
 public:
  IpcResponder(WebKitURISchemeRequest* request, std::string command)
      : pending_(request), command_(std::move(command)) {}
  ~IpcResponder() override {
    // The class is final and its members are still alive here, so calling the virtual refuse from
    // the destructor reaches this class's version.
    if (!pending_.answered()) refuse(unanswered_text(command_), 500);
  }
  void json(std::string text) override { pending_.answer(json_reply(std::move(text))); }
  void bytes(Bytes data) override { pending_.answer(bytes_reply(std::move(data))); }
  void error(std::string json_text, int status) override {
    pending_.answer(error_reply(std::move(json_text), status));
  }
  void refuse(std::string text, int status) override {
    pending_.answer(refusal_reply(std::move(text), status));
  }

 private:
  PendingRequest pending_;
  std::string command_;
};

}  // namespace

Headers request_headers(WebKitURISchemeRequest* request) {
  Headers headers;
  if (SoupMessageHeaders* soup_headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(soup_headers, add_header, &headers);
  }
  return headers;
}

void finish_request(WebKitURISchemeRequest* request, SchemeReply reply) {
  // The body moves to the heap without copying its bytes; GBytes deletes it when the last
  // reference goes. The stream holds its own reference, so the releases below do not cut the reply
  // short.
  auto* held = new Bytes(std::move(reply.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      held->data(), held->size(), [](gpointer data) { delete static_cast<Bytes*>(data); }, held);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = new_response(stream, static_cast<gint64>(g_bytes_get_size(bytes)),
                                                   reply.status, reply.content_type, reply.headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Does not switch threads, so call it on the UI thread. The caller keeps its reference to the
// stream, and a length of -1 means unknown.
void finish_request_with_stream(WebKitURISchemeRequest* request, GInputStream* stream, gint64 length,
                                int status, const std::string& content_type, const Headers& headers) {
  WebKitURISchemeResponse* response = new_response(stream, length, status, content_type, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

std::unique_ptr<SchemeResponder> scheme_responder(WebKitURISchemeRequest* request) {
  return std::make_unique<GtkSchemeResponder>(request);
}

std::unique_ptr<Responder> ipc_responder(WebKitURISchemeRequest* request, std::string command) {
  return std::make_unique<IpcResponder>(request, std::move(command));
}

}  // namespace lv_shell::detail
