/*
 * Joins the shell's interface to the core's. Incoming calls are repacked for the dispatcher
 * together with a reply function that holds the shell's call alive, so an answer may come after
 * handle has returned. In the other direction, ShellAppHandle passes UI tasks, events and exit
 * requests to the shell and reduces its errors to their text.
 */
#include "lv_app_lib/shell_bridge.hpp"

#include <memory>
#include <utility>
#include <variant>

#include "lv_shell/library_logs.hpp"
#include "lv_shell/shell.hpp"

namespace lv_app_lib {
namespace {

// Moves the body across: it may be hundreds of megabytes.
Payload payload_of(lv_shell::Call& call) {
  lv_shell::Payload payload = call.take_payload();
  // JSON text travels alone; a raw body also takes the call's headers along.
  if (auto* json = std::get_if<lv_shell::JsonText>(&payload)) return Payload::json(std::move(json->text));
  return Payload::raw(std::move(std::get<lv_shell::RawBytes>(payload).bytes), call.headers());
}

void send(lv_shell::Responder& responder, Reply reply) {
  switch (reply.kind) {
    case Reply::Kind::json: responder.json(std::move(reply.body)); return;
    // Bytes are copied into the shell's own container, while the other kinds move their body.
    case Reply::Kind::bytes: responder.bytes(lv_shell::Bytes(reply.body.begin(), reply.body.end())); return;
    // Command errors and refusals share status 400, so the responder method called is what tells
    // them apart.
    case Reply::Kind::command_error: responder.error(std::move(reply.body), 400); return;
    case Reply::Kind::refusal: responder.refuse(std::move(reply.body), 400); return;
  }
}

// The shell's failures reach the core as their text.
template <class E>
std::expected<void, std::string> as_text(std::expected<void, E> result) {
  if (!result) return std::unexpected(std::move(result.error().message));
  return {};
}

}  // namespace

bool DispatcherSink::handle(lv_shell::Call& call) {
  // The shell's call travels with the reply, so that its responder lives until the one answer.
  auto held = std::make_shared<lv_shell::Call>(std::move(call));
  // The initializers run from left to right on the shared call. The reply function owns a
  // reference to it, which keeps the call until the dispatcher lets go of that function. A reply
  // is dropped when the call has no responder.
  Call core{held->command(), payload_of(*held), held->window_label(), [held](Reply reply) {
              if (lv_shell::Responder* responder = held->responder()) send(*responder, std::move(reply));
            }};
  if (dispatcher_.handle(std::move(core))) return true;
  // Not handled: the call goes back to the caller, who still holds the object it was moved from.
  call = std::move(*held);
  return false;
}

std::expected<void, std::string> ShellAppHandle::post_to_ui(UiTask task) {
  // The shell queues copyable functions; the task itself is move-only.
  auto shared = std::make_shared<UiTask>(std::move(task));
  return as_text(shell_.post_to_ui([shared] { (*shared)(); }));
}

std::expected<void, std::string> ShellAppHandle::emit_to(std::string_view window, std::string_view event,
                                                         std::string_view payload_json) {
  return as_text(shell_.emit_to(window, event, payload_json));
}

std::expected<void, std::string> ShellAppHandle::emit_all(std::string_view event, std::string_view payload_json) {
  return as_text(shell_.emit_all(event, payload_json));
}

void ShellAppHandle::exit_app(int status) {
  // The task captures the shell and not this handle, so the handle may be gone when it runs; the
  // shell must still exist.
  lv_shell::Shell& shell = shell_;
  (void)shell.post_to_ui([&shell, status] { shell.exit(status); });
}

std::optional<std::string> ShellAppHandle::web_engine_version() const { return lv_shell::web_engine_version(); }

std::expected<void, std::string> ShellAppHandle::admit_asset(const std::filesystem::path& file) {
  shell_.admit_asset(file);
  return {};
}

}  // namespace lv_app_lib
