// The app's URI schemes: lorvane: (the front end's files), ipc: (commands), asset: (files admitted at
// run time) and the schemes the core registers (lv:). Handlers run on the UI thread.

#include <fmt/format.h>

#include "../asset_range.hpp"
#include "../embedded_files.hpp"
#include "../ipc_route.hpp"
#include "../request_body.hpp"
#include "compat.hpp"
#include "scheme_reply.hpp"
#include "shell_impl.hpp"

namespace lv_shell {
namespace {

// Larger pieces of an asset are answered a piece at a time (the page asks again for the rest).
constexpr std::uint64_t max_asset_piece = 8ull << 20;

// WebKit takes a plain C callback with one data pointer, so this function and the two after it
// only turn that pointer back into the Impl that register_schemes passed.
void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
  static_cast<Shell::Impl*>(data)->serve_page(request);
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
  static_cast<Shell::Impl*>(data)->serve_ipc(request);
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
  static_cast<Shell::Impl*>(data)->serve_asset(request);
}

// Lets a unique_ptr own one GObject reference. serve_ipc uses it to keep a request alive across
// the reading of its body.
struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Pairs a registered handler with the Impl it needs for caller_label. The web context owns the
// object and frees it through the delete callback given in register_schemes.
struct CustomScheme {
  Shell::Impl* impl;
  SchemeHandler handler;
};

// The handler gets a responder that holds its own reference on the request, so it may return first
// and answer later. A request without a method counts as GET.
void on_custom_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& scheme = *static_cast<CustomScheme*>(data);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  SchemeRequest info{method ? method : "GET", webkit_uri_scheme_request_get_path(request),
                     detail::request_headers(request), scheme.impl->caller_label(request)};
  scheme.handler(std::move(info), detail::scheme_responder(request));
}

// Names are compared exactly, so callers pass them in lower case to match what request_headers
// yields. The first match wins. The returned view points into headers, which must stay alive and
// unmoved while the view is in use.
std::optional<std::string_view> find_header(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// Failures name the app origin too, so that the page sees their status instead of a network error.
SchemeReply asset_failure(int status, std::string message) {
  SchemeReply reply = SchemeReply::text(status, std::move(message));
  reply.headers.emplace_back("Access-Control-Allow-Origin", std::string(app_origin));
  return reply;
}

// Turns percent escapes into bytes: "%2Ftmp%2Fa%20b.png" becomes "/tmp/a b.png". A null path, a
// malformed escape or an escaped NUL gives nullopt, which serve_asset answers with 403.
std::optional<std::string> decoded_path(const char* path) {
  std::unique_ptr<char, decltype(&g_free)> decoded(g_uri_unescape_string(path, nullptr), &g_free);
  if (!decoded) return std::nullopt;
  return std::string(decoded.get());
}

}  // namespace

// start_up calls this before it makes the main window, so that the first page load already finds
// its handler.
void Shell::Impl::register_schemes() {
  detail::compat::register_fetchable_scheme(context, "lorvane");
  webkit_web_context_register_uri_scheme(context, "lorvane", on_page_request, this, nullptr);
  detail::compat::register_fetchable_scheme(context, "ipc");
  webkit_web_context_register_uri_scheme(context, "ipc", on_ipc_request, this, nullptr);
  detail::compat::register_fetchable_scheme(context, "asset");
  webkit_web_context_register_uri_scheme(context, "asset", on_asset_request, this, nullptr);
  // The handlers are moved out of schemes, so this loop can run only once. A scheme added to the
  // list afterwards does not reach WebKit.
  for (auto& [name, handler] : schemes) {
    detail::compat::register_fetchable_scheme(context, name.c_str());
    webkit_web_context_register_uri_scheme(context, name.c_str(), on_custom_request,
                                           new CustomScheme{this, std::move(handler)},
                                           [](gpointer data) { delete static_cast<CustomScheme*>(data); });
  }
}

// An empty result means that no window of the app stands behind the request. Custom handlers and
// route_ipc receive it as the caller.
std::string Shell::Impl::caller_label(WebKitURISchemeRequest* request) const {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* label = detail::AppWindow::label_of(view);
  if (!label) return {};
  // Only a view that really is that window's view speaks for it.
  detail::AppWindow* window = find_window(label);
  return window && window->web_view() == view ? std::string(label) : std::string();
}

void Shell::Impl::serve_page(WebKitURISchemeRequest* request) {
  auto file = detail::find_page_file(webkit_uri_scheme_request_get_path(request));
  if (!file) {
    detail::finish_request(request, SchemeReply::text(404, "not found"));
    return;
  }
  SchemeReply reply{200, std::string(file->content_type), Bytes(file->data.begin(), file->data.end()), {}};
  // The policy is built anew for each page file, so an origin given to set_media_origin applies
  // from the next load and leaves pages already loaded as they are.
  reply.headers.emplace_back("Content-Security-Policy", current_policy());
  reply.headers.emplace_back("Cache-Control", "no-cache");
  detail::finish_request(request, std::move(reply));
}

// Routing comes first and needs only method, path, origin and caller, so preflights and refused
// calls are answered without reading a body. The remaining two routes go on to run_ipc, at once
// without a body or from the callback once the body is in.
void Shell::Impl::serve_ipc(WebKitURISchemeRequest* request) {
  const std::string label = caller_label(request);
  Headers headers = detail::request_headers(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  auto decision = detail::route_ipc({method ? method : "GET", webkit_uri_scheme_request_get_path(request),
                                     find_header(headers, "origin"), label});
  switch (decision.route) {
    case detail::IpcRoute::preflight: detail::finish_request(request, detail::preflight_reply()); return;
    case detail::IpcRoute::refuse: detail::finish_request(request, std::move(decision.refusal)); return;
    case detail::IpcRoute::shell_interface:
    case detail::IpcRoute::app_command: break;
  }

  const bool shell_interface = decision.route == detail::IpcRoute::shell_interface;
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (!body) {
    run_ipc(request, decision.command, shell_interface, label, std::move(headers), {});
    return;
  }
  // The callback may run after this function has returned, so it owns a reference on the request.
  // Command, label and headers travel with it by value for the same reason.
  std::unique_ptr<WebKitURISchemeRequest, Unref> held(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
  detail::read_request_body(
      body, detail::max_request_body,
      [this, held = std::move(held), command = std::move(decision.command), shell_interface, label,
       headers = std::move(headers)](std::expected<std::string, detail::BodyRefusal> read) mutable {
        // A body that cannot be accepted ends the request here with the status the reader chose,
        // and the command does not run.
        if (!read) {
          detail::finish_request(held.get(),
                                 detail::refusal_reply(std::move(read.error().message), read.error().status));
          return;
        }
        run_ipc(held.get(), command, shell_interface, label, std::move(headers), std::move(*read));
      });
  // WebKit hands the body stream over with a reference of its own, which is given back here.
  g_object_unref(body);
}

void Shell::Impl::run_ipc(WebKitURISchemeRequest* request, const std::string& command, bool shell_interface,
                          const std::string& label, Headers headers, std::string body) {
  // The content type is a view into headers, so the payload has to be made before headers is moved
  // into the Call below.
  Payload payload = detail::payload_from(find_header(headers, "content-type").value_or(""), std::move(body));
  if (shell_interface) {
    // Shared rather than unique, so that the lambda holding it stays copyable.
    std::shared_ptr<SchemeResponder> responder = detail::scheme_responder(request);
    detail::answer_shell_call(*this, label, command, payload,
                              [responder](SchemeReply reply) { responder->answer(std::move(reply)); });
    return;
  }

  Call call(command, std::move(payload), std::move(headers), label, detail::ipc_responder(request, command));
  // With no sink set, or with one that returns false, the command counts as unknown and is
  // answered with 404.
  const bool handled = sink && sink->handle(call);
  if (!handled) {
    if (Responder* responder = call.responder())
      responder->refuse(detail::unknown_command_text(call.command()), 404);
  }
}

void Shell::Impl::serve_asset(WebKitURISchemeRequest* request) {
  // asset://localhost/<percent-encoded absolute path>
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  // Only the slash that follows the host is dropped; the file's own leading slash arrives encoded.
  // "/%2Ftmp%2Fa.png" becomes "%2Ftmp%2Fa.png" and then "/tmp/a.png".
  auto path = decoded_path(raw_path && raw_path[0] == '/' ? raw_path + 1 : raw_path);
  if (!path || !is_admitted_asset(std::filesystem::path(*path).lexically_normal().string())) {
    detail::finish_request(request, asset_failure(403, "this file is not admitted"));
    return;
  }
  GFile* file = g_file_new_for_path(path->c_str());
  GFileInputStream* stream = g_file_read(file, nullptr, nullptr);
  GFileInfo* info =
      stream ? g_file_input_stream_query_info(stream, G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, nullptr)
             : nullptr;
  g_object_unref(file);
  // A null info covers both a file that did not open and one whose size could not be asked. Only
  // in the second case is there a stream to release.
  if (!info) {
    if (stream) g_object_unref(stream);
    detail::finish_request(request, asset_failure(404, "the file cannot be read"));
    return;
  }
  const auto size = static_cast<std::uint64_t>(g_file_info_get_size(info));
  g_object_unref(info);

  gboolean uncertain = FALSE;
  // No file content is passed, so the type is guessed from the name alone.
  gchar* guessed = g_content_type_guess(path->c_str(), nullptr, 0, &uncertain);
  gchar* mime = g_content_type_get_mime_type(guessed);
  std::string content_type = mime ? mime : "application/octet-stream";
  g_free(mime);
  g_free(guessed);

  Headers headers{{"Access-Control-Allow-Origin", std::string(app_origin)}, {"Accept-Ranges", "bytes"}};
  Headers request_headers = detail::request_headers(request);
  auto range = detail::answer_range(find_header(request_headers, "range"), size, max_asset_piece);
  switch (range.status) {
    case detail::RangeStatus::whole_file:
      detail::finish_request_with_stream(request, G_INPUT_STREAM(stream), static_cast<gint64>(size), 200,
                                         content_type, headers);
      break;
    case detail::RangeStatus::unsatisfiable: {
      SchemeReply reply = asset_failure(416, "range not satisfiable");
      reply.headers.emplace_back("Content-Range", fmt::format("bytes */{}", size));
      detail::finish_request(request, std::move(reply));
      break;
    }
    case detail::RangeStatus::partial: {
      // The answer holds exactly the range: WebKit would read a file stream on to its end.
      Bytes piece(range.range.last - range.range.first + 1);
      gsize read = 0;
      // A short read also counts as failure, because the file may have shrunk since its size was
      // taken and the headers promise the full piece.
      bool ok = g_seekable_seek(G_SEEKABLE(stream), static_cast<goffset>(range.range.first), G_SEEK_SET,
                                nullptr, nullptr) &&
                g_input_stream_read_all(G_INPUT_STREAM(stream), piece.data(), piece.size(), &read, nullptr,
                                        nullptr) &&
                read == piece.size();
      if (!ok) {
        detail::finish_request(request, asset_failure(500, "the file cannot be read"));
        break;
      }
      SchemeReply reply{206, content_type, std::move(piece), headers};
      reply.headers.emplace_back("Content-Range",
                                 fmt::format("bytes {}-{}/{}", range.range.first, range.range.last, size));
      detail::finish_request(request, std::move(reply));
      break;
    }
  }
  // The cases leave the switch with break, not return, so that the stream's reference is released
  // here on each path.
  g_object_unref(stream);
}

}  // namespace lv_shell
