#pragma once
// Reading custom-scheme requests and finishing them with a SchemeReply. UI thread only, except the
// responders, which any thread may use.

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "lv_shell/call.hpp"
#include "lv_shell/scheme.hpp"

namespace lv_shell::detail {

// Names lower-cased.
Headers request_headers(WebKitURISchemeRequest* request);

void finish_request(WebKitURISchemeRequest* request, SchemeReply reply);
// Finishes with a stream of `length` bytes (files too large to hold in memory).
void finish_request_with_stream(WebKitURISchemeRequest* request, GInputStream* stream, gint64 length,
                                int status, const std::string& content_type, const Headers& headers);

// Keeps a reference on the request until it is answered; finishes on the UI thread.
std::unique_ptr<SchemeResponder> scheme_responder(WebKitURISchemeRequest* request);
std::unique_ptr<Responder> ipc_responder(WebKitURISchemeRequest* request, std::string command);

}  // namespace lv_shell::detail
