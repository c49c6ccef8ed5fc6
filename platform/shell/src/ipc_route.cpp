/*
 * Decides what happens to a call that a page makes over the ipc: scheme, and builds the replies.
 * route_ipc applies its checks in a fixed order, from the caller to the method to the command, and
 * returns a decision for the scheme handler to carry out; it runs nothing itself. The reply
 * builders all pass through with_cors, so a page on the app origin can read refusals and errors as
 * well as results.
 */
#include "ipc_route.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <memory>

#include "lv_shell/config.hpp"
#include "lv_shell/permissions.hpp"

namespace lv_shell::detail {
namespace {

SchemeReply with_cors(SchemeReply reply) {
  reply.headers.emplace_back("Access-Control-Allow-Origin", std::string(app_origin));
  reply.headers.emplace_back("Cache-Control", "no-store");
  return reply;
}

IpcDecision refuse(int status, std::string text) {
  return {IpcRoute::refuse, {}, refusal_reply(std::move(text), status)};
}

// Null for text that does not decode (an escaped NUL or a bad escape).
std::optional<std::string> percent_decoded(std::string_view text) {
  // The "/" argument makes an escaped slash (%2F) fail too, so decoding cannot bring a new
  // separator into the command.
  std::unique_ptr<char, decltype(&g_free)> decoded(
      g_uri_unescape_segment(text.data(), text.data() + text.size(), "/"), &g_free);
  if (!decoded) return std::nullopt;
  return std::string(decoded.get());
}

}  // namespace

IpcDecision route_ipc(const IpcRequest& request) {
  if (request.origin != app_origin) {
    return refuse(403, fmt::format("requests from origin {} are refused", request.origin.value_or("(none)")));
  }
  if (request.window_label.empty()) return refuse(403, "calls are accepted only from the program's windows");
  // Answered ahead of the method and command checks, because a preflight is an OPTIONS request and
  // carries no call to run.
  if (request.method == "OPTIONS") return {IpcRoute::preflight, {}, {}};
  if (request.method != "POST") return refuse(405, fmt::format("method {} is not accepted", request.method));

  std::string_view path = request.path;
  if (path.starts_with('/')) path.remove_prefix(1);
  auto command = percent_decoded(path);
  // Covers a bare "/" as well as a path that cannot be decoded.
  if (!command || command->empty()) return refuse(400, "the call names no command");

  // Names outside the shell's own interfaces are not checked here; they go on to the command sink.
  if (!is_shell_interface(*command)) return {IpcRoute::app_command, std::move(*command), {}};
  // Existence comes before permission, so an unknown interface gives 404 and a known one that this
  // window may not use gives 403.
  if (!is_known_interface(*command))
    return refuse(404, fmt::format("shell interface {} not found", *command));
  if (!is_permitted(request.window_label, *command)) {
    return refuse(
        403, fmt::format("shell interface {} is not allowed from window {}", *command, request.window_label));
  }
  return {IpcRoute::shell_interface, std::move(*command), {}};
}

Payload payload_from(std::string_view content_type, std::string body) {
  if (content_type.starts_with("application/json")) return JsonText{std::move(body)};
  return RawBytes{std::move(body)};
}

SchemeReply preflight_reply() {
  SchemeReply reply{204, "text/plain", {}, {}};
  reply.headers.emplace_back("Access-Control-Allow-Methods", "POST, OPTIONS");
  reply.headers.emplace_back("Access-Control-Allow-Headers", "*");
  // Lets the browser engine reuse the preflight answer for 600 seconds, ten minutes, instead of
  // asking before each call.
  reply.headers.emplace_back("Access-Control-Max-Age", "600");
  return with_cors(std::move(reply));
}

SchemeReply json_reply(std::string text) {
  return with_cors({200, "application/json", Bytes(text.begin(), text.end()), {}});
}

SchemeReply bytes_reply(Bytes data) {
  return with_cors({200, "application/octet-stream", std::move(data), {}});
}

SchemeReply error_reply(std::string json_text, int status) {
  return with_cors({status, "application/json", Bytes(json_text.begin(), json_text.end()), {}});
}

SchemeReply refusal_reply(std::string text, int status) {
  return with_cors(SchemeReply::text(status, std::move(text)));
}

std::string unknown_command_text(std::string_view command) {
  return fmt::format("command {} not found", command);
}

std::string unanswered_text(std::string_view command) {
  return fmt::format("command {} ended without an answer", command);
}

}  // namespace lv_shell::detail

namespace lv_shell::detail {

bool is_app_address(std::string_view uri) {
  if (!uri.starts_with(app_origin)) return false;
  std::string_view rest = uri.substr(app_origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace lv_shell::detail
