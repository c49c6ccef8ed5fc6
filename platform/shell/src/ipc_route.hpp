#pragma once
// The ipc: scheme's decisions, free of GTK: who may call, what the call is, and the exact answers.
// Every answer names the app origin in Access-Control-Allow-Origin: WebKit asks our handler before it
// checks CORS, so a request from another origin has to be refused here, before anything runs.

#include <optional>
#include <string>
#include <string_view>

#include "lv_shell/call.hpp"
#include "lv_shell/scheme.hpp"

namespace lv_shell::detail {

struct IpcRequest {
  std::string_view method;
  std::string_view path;  // "/<command>", percent-encoded
  std::optional<std::string_view> origin;
  std::string_view window_label;  // empty when the calling view is not one of our windows
};

enum class IpcRoute {
  preflight,        // answer the CORS preflight
  refuse,           // answer `refusal`, run nothing
  shell_interface,  // the shell answers `command` itself
  app_command,      // hand `command` to the command sink
};

struct IpcDecision {
  IpcRoute route;
  std::string command;
  SchemeReply refusal;
};

IpcDecision route_ipc(const IpcRequest& request);

// JSON text when the page sent JSON, raw bytes otherwise.
Payload payload_from(std::string_view content_type, std::string body);

SchemeReply preflight_reply();
SchemeReply json_reply(std::string text);
SchemeReply bytes_reply(Bytes data);
SchemeReply error_reply(std::string json_text, int status);
SchemeReply refusal_reply(std::string text, int status);

std::string unknown_command_text(std::string_view command);
// What a page gets when the core dropped its call without answering.
std::string unanswered_text(std::string_view command);

}  // namespace lv_shell::detail

namespace lv_shell::detail {

// True for an address on the app origin: "lorvane://localhost" followed by nothing, '/', '?' or '#'.
bool is_app_address(std::string_view uri);

}  // namespace lv_shell::detail
