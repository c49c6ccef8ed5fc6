// lv_shell_demo: the shell on its own, with a few commands that show each way of answering. It opens
// the "main" window with the embedded front end. The whole-program tests drive it through WebDriver.
//
//   echo          answers its arguments as they came
//   echo_later    the same, from a worker thread a moment later
//   echo_bytes    answers a raw body with the same bytes
//   describe_raw  {"length", "xIndex", "xPdf"} of a raw body and its headers
//   fail_demo     fails with {"code": "invalid", "message": "demo failure"}
//   drop_demo     takes the call and never answers it
//   emit_demo     {"event", "payload", "target"?}: sends an event to one window or to all
//   admit_demo    {"path"}: admits a file to the asset: scheme
//   ui_ready      answers ["queued-by-demo.png"], as a document window's queued paths
//
// and the lv: scheme, answering every path with "lv {path} for {window}" from a worker thread. Files in
// the folders of $HOME/drag-out may be dragged out of the window.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "lv_base/json_read.hpp"
#include "lv_base/json_write.hpp"
#include "lv_shell/shell.hpp"

namespace {

using lv_base::json::Json;

class DemoCommands final : public lv_shell::CommandSink {
 public:
  explicit DemoCommands(lv_shell::Shell& shell) : shell_(shell) {}

  bool handle(lv_shell::Call& call) override {
    const std::string& name = call.command();
    if (name == "echo") return answer_echo(call);
    if (name == "echo_later") {
      std::thread([call = std::move(call)]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        answer_echo(call);
      }).detach();
      return true;
    }
    if (name == "echo_bytes") {
      if (const auto* raw = std::get_if<lv_shell::RawBytes>(&call.payload())) {
        call.responder()->bytes(lv_shell::Bytes(raw->bytes.begin(), raw->bytes.end()));
      } else {
        call.responder()->refuse("echo_bytes takes a raw body");
      }
      return true;
    }
    if (name == "describe_raw") return describe_raw(call);
    if (name == "fail_demo") {
      call.responder()->error(R"({"code":"invalid","message":"demo failure"})");
      return true;
    }
    if (name == "drop_demo") {
      lv_shell::Call dropped = std::move(call);
      return true;
    }
    if (name == "emit_demo") return emit_demo(call);
    if (name == "admit_demo") return admit_demo(call);
    if (name == "ui_ready") {
      call.responder()->json(R"(["queued-by-demo.png"])");
      return true;
    }
    return false;
  }

 private:
  static bool answer_echo(lv_shell::Call& call) {
    if (const auto* json = std::get_if<lv_shell::JsonText>(&call.payload())) {
      call.responder()->json(json->text);
    } else {
      call.responder()->refuse("echo takes JSON arguments");
    }
    return true;
  }

  static bool describe_raw(lv_shell::Call& call) {
    const auto* raw = std::get_if<lv_shell::RawBytes>(&call.payload());
    Json answer = Json::object();
    answer["length"] = raw ? raw->bytes.size() : 0;
    answer["xIndex"] = std::string(call.header("x-index").value_or(""));
    answer["xPdf"] = std::string(call.header("x-pdf").value_or(""));
    call.responder()->json(lv_base::json::to_compact_text(answer));
    return true;
  }

  bool emit_demo(lv_shell::Call& call) {
    const auto* json = std::get_if<lv_shell::JsonText>(&call.payload());
    auto args = json ? lv_base::json::parse_strict(json->text) : lv_base::json::Read<Json>(Json());
    if (!args || !args->is_object() || !args->contains("event")) {
      call.responder()->refuse("emit_demo takes {event, payload, target?}");
      return true;
    }
    std::string event = (*args)["event"].get<std::string>();
    std::string payload = lv_base::json::to_compact_text(args->value("payload", Json()));
    auto sent = args->contains("target")
                    ? shell_.emit_to((*args)["target"].get<std::string>(), event, payload)
                    : shell_.emit_all(event, payload);
    if (sent) {
      call.responder()->json("null");
    } else {
      call.responder()->refuse(sent.error().message);
    }
    return true;
  }

  bool admit_demo(lv_shell::Call& call) {
    const auto* json = std::get_if<lv_shell::JsonText>(&call.payload());
    auto args = json ? lv_base::json::parse_strict(json->text) : lv_base::json::Read<Json>(Json());
    if (!args || !args->is_object() || !(*args)["path"].is_string()) {
      call.responder()->refuse("admit_demo takes {path}");
      return true;
    }
    shell_.admit_asset((*args)["path"].get<std::string>());
    call.responder()->json("null");
    return true;
  }

  lv_shell::Shell& shell_;
};

const char* event_name(lv_shell::RunEventKind kind) {
  switch (kind) {
    case lv_shell::RunEventKind::ready: return "ready";
    case lv_shell::RunEventKind::exit_requested: return "exit-requested";
    case lv_shell::RunEventKind::exit: return "exit";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  lv_shell::Shell shell({.application_id = "app.lorvane.Lorvane.ShellDemo"});
  shell.set_command_sink(std::make_shared<DemoCommands>(shell));
  if (const char* home = std::getenv("HOME")) shell.set_drag_out_root(std::filesystem::path(home) / "drag-out");
  shell.on_run_event([](lv_shell::Shell&, lv_shell::RunEvent& event) {
    std::printf("run-event: %s\n", event_name(event.kind()));
    std::fflush(stdout);
  });
  shell.on_second_launch([](lv_shell::Shell& running, const lv_shell::SecondLaunch& launch) {
    Json payload = Json::object();
    payload["args"] = launch.args;
    payload["cwd"] = launch.cwd;
    std::string text = lv_base::json::to_compact_text(payload);
    std::printf("second-launch: %s\n", text.c_str());
    std::fflush(stdout);
    (void)running.emit_all("second-launch", text);
  });
  shell.register_scheme(
      "lv", [](lv_shell::SchemeRequest request, std::unique_ptr<lv_shell::SchemeResponder> responder) {
        std::thread([request = std::move(request), responder = std::move(responder)] {
          lv_shell::SchemeReply reply =
              lv_shell::SchemeReply::text(200, "lv " + request.path + " for " + request.window_label);
          reply.headers.emplace_back("Access-Control-Allow-Origin", "*");
          responder->answer(std::move(reply));
        }).detach();
      });
  return shell.run(argc, argv);
}
