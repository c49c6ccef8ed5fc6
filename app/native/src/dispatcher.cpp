#include "lv_app_lib/dispatcher.hpp"

#include <exception>
#include <utility>

#include "commands/table.hpp"
#include "lv_base/json_write.hpp"
#include "lv_base/launch_trace.hpp"

namespace lv_app_lib {
namespace {

using commands::Command;
using commands::Context;
using commands::Outcome;
using commands::Shape;

// Where a command's body runs.
enum class Place { caller, task, blocking_job };

Place place_of(Shape shape) {
  switch (shape) {
    case Shape::sync:
    case Shape::inline_body: return Place::caller;
    case Shape::task:
    case Shape::jobs:
    case Shape::detached:
    case Shape::hop: return Place::task;
    case Shape::job:
    case Shape::hop_in_job: return Place::blocking_job;
  }
  return Place::blocking_job;
}

// A body that throws is ended like a failed background job, wherever it ran, so that the call is still
// answered and the thread it ran on lives on.
Outcome run_guarded(commands::Bound& body, Context& ctx) {
  try {
    return body(ctx);
  } catch (const std::exception& e) {
    return std::unexpected(commands::background_failure(e.what()));
  } catch (...) {
    return std::unexpected(commands::background_failure("unknown error"));
  }
}

// Raw answers move into the reply: a PDF read whole is not copied again on its way to the page.
Reply reply_of(Outcome outcome) {
  if (!outcome) {
    return {Reply::Kind::command_error, lv_base::json::to_compact_text(outcome.error().to_json())};
  }
  if (auto* raw = std::get_if<commands::RawBytes>(&*outcome)) return {Reply::Kind::bytes, std::move(raw->bytes)};
  return {Reply::Kind::json, lv_base::json::to_compact_text(std::get<commands::Json>(*outcome))};
}

struct Services {
  AppHandle& app;
  const ManagedStates& states;
  Runtime& runtime;
};

// Reads the call's parameters, then runs the body here or, for a blocking job, on the blocking pool.
void serve(const Command& command, Call call, Services services, bool body_in_job) {
  commands::Invocation invocation(command.name, std::move(call.payload), std::move(call.window),
                                  services.states, services.app);
  auto bound = command.bind(invocation);
  if (!bound) {
    call.respond({Reply::Kind::refusal, std::move(bound.error())});
    return;
  }
  Context ctx(command.name, services.app, services.runtime);
  if (!body_in_job) {
    call.respond(reply_of(run_guarded(*bound, ctx)));
    return;
  }
  services.runtime.blocking().execute(
      [body = std::move(*bound), ctx, respond = std::move(call.respond)]() mutable {
        respond(reply_of(run_guarded(body, ctx)));
      });
}

}  // namespace

Dispatcher::Dispatcher(AppHandle& app, const ManagedStates& states, Runtime& runtime)
    : Dispatcher(commands::command_table(), app, states, runtime) {}

Dispatcher::Dispatcher(const commands::CommandTable& table, AppHandle& app, const ManagedStates& states,
                       Runtime& runtime)
    : table_(table), app_(app), states_(states), runtime_(runtime) {}

bool Dispatcher::handle(Call&& call) {
  const Command* command = table_.find(call.command);
  if (command == nullptr) return false;
  lv_base::launch_trace::mark("first command");
  if (command->name == "open_image") lv_base::launch_trace::mark("first open_image");
  Services services{app_, states_, runtime_};
  const Place place = place_of(command->shape);
  if (place == Place::caller) {
    serve(*command, std::move(call), services, false);
    return true;
  }
  runtime_.tasks().execute([command, call = std::move(call), services, place]() mutable {
    serve(*command, std::move(call), services, place == Place::blocking_job);
  });
  return true;
}

}  // namespace lv_app_lib
