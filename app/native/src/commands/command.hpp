#pragma once
// How one command is described and run: the parameters it reads, in order, before its body runs; the
// shape it runs in; and the context its body may use to reach the blocking pool or the UI thread.
// A command is one line of the table: `command(name, shape, body, params...)`, or `pending` in place of
// the body while the subsystem that owns it has not landed.

#include <cstddef>
#include <exception>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "commands/argument_types.hpp"
#include "lv_app_lib/app_handle.hpp"
#include "lv_app_lib/call.hpp"
#include "lv_app_lib/cmd_error.hpp"
#include "lv_app_lib/managed_states.hpp"
#include "lv_app_lib/runtime.hpp"
#include "lv_base/json_read.hpp"

namespace lv_app_lib::commands {

using lv_base::json::Json;

enum class Shape {
  sync,         // body on the UI thread, answered before the dispatcher returns
  inline_body,  // the same, for the bodies that belong to the dispatcher itself
  task,         // body on a task worker
  job,          // body as one blocking job
  jobs,         // body on a task worker, handing several jobs in turn to the blocking pool
  detached,     // body on a task worker, starting blocking jobs it does not wait for
  hop,          // body on a task worker, waiting for work it sends to the UI thread
  hop_in_job,   // the same, waiting inside a blocking job
};

// A raw-bytes answer, sent as it is rather than as JSON.
struct RawBytes {
  std::string bytes;
};
using Answer = std::variant<Json, RawBytes>;
using Outcome = std::expected<Answer, CmdError>;

// Code "io", "background task failed: {what}": work that ended by throwing instead of answering.
CmdError background_failure(std::string_view what);

// What a running body may use besides its parameters.
class Context {
 public:
  Context(std::string_view command, AppHandle& app, Runtime& runtime)
      : command_(command), app_(&app), runtime_(&runtime) {}

  std::string_view command() const { return command_; }

  // Runs `work` as a blocking job and waits for its value; a job that throws gives background_failure.
  template <class Work>
  std::expected<std::invoke_result_t<Work&>, CmdError> await_job(Work work) {
    using T = std::invoke_result_t<Work&>;
    static_assert(!std::is_void_v<T>, "a job hands back a value");
    std::promise<std::expected<T, CmdError>> promise;
    auto result = promise.get_future();
    runtime_->blocking().execute([promise = std::move(promise), work = std::move(work)]() mutable {
      try {
        promise.set_value(work());
      } catch (const std::exception& e) {
        promise.set_value(std::unexpected(background_failure(e.what())));
      } catch (...) {
        promise.set_value(std::unexpected(background_failure("unknown error")));
      }
    });
    try {
      return result.get();
    } catch (const std::future_error& e) {  // the job was dropped unrun
      return std::unexpected(background_failure(e.what()));
    }
  }

  // Sends an event to one window; any thread may call it.
  std::expected<void, std::string> emit_to(std::string_view window, std::string_view event,
                                           std::string_view payload_json) {
    return app_->emit_to(window, event, payload_json);
  }

  // Starts a blocking job that nobody waits for; its outcome is never reported.
  void detach_job(WorkerPool::Job job) { runtime_->blocking().execute(std::move(job)); }

  // Runs `work` on the UI thread and waits, without a time limit, for its value. Never call it from the
  // UI thread itself. A loop that refuses the work gives code "io" with the shell's text; work that ends
  // without a value (it threw, or the loop dropped it) gives code "io" with "channel closed".
  template <class Work>
  std::expected<std::invoke_result_t<Work&>, CmdError> run_on_ui(Work work) {
    using T = std::invoke_result_t<Work&>;
    static_assert(!std::is_void_v<T>, "work on the UI thread hands back a value");
    std::promise<T> promise;
    std::future<T> result = promise.get_future();
    auto posted = app_->post_to_ui([promise = std::move(promise), work = std::move(work)]() mutable {
      try {
        promise.set_value(work());
      } catch (...) {
        // Left unanswered: the waiting side sees the channel close.
      }
    });
    if (!posted) return std::unexpected(CmdError{ErrorCode::io, std::move(posted.error())});
    try {
      return result.get();
    } catch (const std::future_error&) {
      return std::unexpected(CmdError{ErrorCode::io, "channel closed"});
    }
  }

 private:
  std::string_view command_;
  AppHandle* app_;
  Runtime* runtime_;
};

// What a command's parameters are read from: the call, the registered states and the shell.
class Invocation {
 public:
  Invocation(std::string_view command, Payload payload, std::string window, const ManagedStates& states,
             AppHandle& app)
      : command_(command),
        payload_(std::move(payload)),
        window_(std::move(window)),
        states_(&states),
        app_(&app) {}

  std::string_view command() const { return command_; }
  const std::string& window() const { return window_; }
  const ManagedStates& states() const { return *states_; }
  AppHandle& app() const { return *app_; }
  Payload take_payload() {
    payload_taken_ = true;
    return std::move(payload_);
  }

  // The value of `key` in the JSON payload, or nullptr when the key is absent (or the payload is not an
  // object). A raw-bytes payload or JSON text that does not parse refuses the call, naming `key`.
  std::expected<const Json*, std::string> argument(std::string_view key);

  // Refuses JSON text that does not parse even when no key was read from it: a caller that sends
  // garbage learns so, whatever the command. Raw bytes, and a payload a body took whole, are left alone.
  std::expected<void, std::string> check_json();

 private:
  std::string_view command_;
  Payload payload_;
  std::string window_;
  const ManagedStates* states_;
  AppHandle* app_;
  std::optional<Json> arguments_;  // parsed on the first key read
  bool payload_taken_ = false;

  std::expected<void, lv_base::json::JsonError> parse();
};

// The shell's plain-text refusals.
std::string invalid_args(std::string_view key, std::string_view command, std::string_view complaint);
std::string missing_key(std::string_view key, std::string_view command);
std::string unreadable_json(std::string_view command, std::string_view complaint);
std::string state_not_managed(std::string_view field, std::string_view command);

// --- Parameters ----------------------------------------------------------------------------------
// Each reads one value from an Invocation (`Value`) and hands it to the body (`Arg`).

template <class T>
lv_base::json::Status read_value(const Json& v, T& out) {
  using lv_base::json::read_json;
  return read_json(v, out, lv_base::json::ReadContext{});
}

// A required JSON key: absent fails with the missing-key text, a value the reader refuses (null
// included) with the invalid-arguments text.
template <class T>
struct Key {
  using Value = T;
  using Arg = typename Received<T>::type;
  std::string_view name;

  std::expected<T, std::string> read(Invocation& in) const {
    auto found = in.argument(name);
    if (!found) return std::unexpected(std::move(found.error()));
    if (*found == nullptr) return std::unexpected(missing_key(name, in.command()));
    T value{};
    if (auto status = read_value(**found, value); !status) {
      return std::unexpected(invalid_args(name, in.command(), status.error().message));
    }
    return value;
  }
  static Arg pass(T& value) { return Received<T>::from(std::move(value)); }
};

// An optional JSON key: absent or null both read as none.
template <class T>
struct OptionalKey {
  using Value = std::optional<T>;
  using Arg = std::optional<typename Received<T>::type>;
  std::string_view name;

  std::expected<Value, std::string> read(Invocation& in) const {
    auto found = in.argument(name);
    if (!found) return std::unexpected(std::move(found.error()));
    if (*found == nullptr || lv_base::json::is_null(**found)) return Value{};
    T value{};
    if (auto status = read_value(**found, value); !status) {
      return std::unexpected(invalid_args(name, in.command(), status.error().message));
    }
    return Value{std::move(value)};
  }
  static Arg pass(Value& value) {
    if (!value) return std::nullopt;
    return Received<T>::from(std::move(*value));
  }
};

// A managed state, by type.
template <class T>
struct State {
  using Value = std::shared_ptr<T>;
  using Arg = std::shared_ptr<T>;

  std::expected<Value, std::string> read(Invocation& in) const {
    auto state = in.states().template get<T>();
    if (!state) return std::unexpected(state_not_managed("state", in.command()));
    return state;
  }
  static Value pass(Value& value) { return std::move(value); }
};

// The calling window's label.
struct Window {
  using Value = std::string;
  using Arg = std::string;
  std::expected<Value, std::string> read(Invocation& in) const { return in.window(); }
  static Value pass(Value& value) { return std::move(value); }
};

// The application handle.
struct App {
  using Value = AppHandle*;
  using Arg = AppHandle&;
  std::expected<Value, std::string> read(Invocation& in) const { return &in.app(); }
  static AppHandle& pass(Value& value) { return *value; }
};

// The whole payload, for a command that takes raw bytes and headers instead of JSON keys.
struct WholePayload {
  using Value = Payload;
  using Arg = Payload;
  std::expected<Value, std::string> read(Invocation& in) const { return in.take_payload(); }
  static Value pass(Value& value) { return std::move(value); }
};

template <class T>
Key<T> key(std::string_view name) {
  return {name};
}
template <class T>
OptionalKey<T> optional_key(std::string_view name) {
  return {name};
}
template <class T>
State<T> state() {
  return {};
}
inline Window window() { return {}; }
inline App app() { return {}; }
inline WholePayload payload() { return {}; }

// --- Commands ------------------------------------------------------------------------------------

// A body with its parameters read, ready to run wherever its shape says.
using Bound = std::move_only_function<Outcome(Context&)>;
// Reads the parameters in order; the first that fails gives the refusal text and the body never runs.
using Binder = std::function<std::expected<Bound, std::string>(Invocation&)>;

struct Command {
  std::string_view name;
  Shape shape;
  Binder bind;
};

template <class... Params>
using Body = Outcome (*)(Context&, typename Params::Arg...);

template <class... Params>
Binder binder(Body<Params...> body, Params... params) {
  return [body, params...](Invocation& in) -> std::expected<Bound, std::string> {
    std::tuple<std::optional<typename Params::Value>...> values;
    std::string refusal;
    auto read_one = [&](const auto& param, auto& slot) {
      if (!refusal.empty()) return;
      auto value = param.read(in);
      if (!value) {
        refusal = std::move(value.error());
        return;
      }
      slot.emplace(std::move(*value));
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (read_one(std::get<I>(std::tie(params...)), std::get<I>(values)), ...);
    }
    (std::index_sequence_for<Params...>{});
    if (!refusal.empty()) return std::unexpected(std::move(refusal));
    if (auto checked = in.check_json(); !checked) return std::unexpected(std::move(checked.error()));
    return Bound([body, values = std::move(values)](Context& ctx) mutable {
      return std::apply([&](auto&... value) { return body(ctx, Params::pass(*value)...); }, values);
    });
  };
}

template <class... Params>
Command command(std::string_view name, Shape shape, Body<Params...> body, Params... params) {
  return {name, shape, binder<Params...>(body, params...)};
}

}  // namespace lv_app_lib::commands
