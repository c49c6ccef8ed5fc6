#pragma once
// The full command table behind the dispatcher, with the application state registered, for tests that
// call commands the way the front end does.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "capture/capture_state.hpp"
#include "fake_clipboard.hpp"
#include "fake_shell.hpp"
#include "fake_windows.hpp"
#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/dispatcher.hpp"
#include "lv_base/json_read.hpp"
#include "record/recording_state.hpp"
#include "windows/windows_state.hpp"

namespace lv_app_lib::testing {

class FrontEndCalls : public ::testing::Test {
 protected:
  // The program always has a clipboard: a fake one unless a test brings its own.
  explicit FrontEndCalls(std::shared_ptr<clipboard::Clipboard> board = std::make_shared<FakeClipboard>())
      : answers(&ui), state(std::make_shared<AppState>(1u << 30)) {
    states.manage(board);
    states.manage(state);
    states.manage(windows_state);
    states.manage(window_host);
    states.manage(capture_state);
    states.manage(recording_state);
    runtime.emplace();
    dispatcher.emplace(ui, states, *runtime);
  }

  // Sends one call and returns its answer.
  // Sends one call from `window` and returns its answer.
  Reply call(std::string command, Payload payload, std::string window = "main") {
    const std::size_t index = next_++;
    EXPECT_TRUE(dispatcher->handle(
        Call{std::move(command), std::move(payload), std::move(window), answers.responder(index)}));
    answers.wait_for(index + 1);
    auto got = answers.of(index);
    EXPECT_EQ(got.size(), 1u);
    return got.empty() ? Reply{} : got.front();
  }
  Reply call(std::string command, std::string json, std::string window = "main") {
    return call(std::move(command), Payload::json(std::move(json)), std::move(window));
  }

  FakeUi ui;
  Answers answers;
  std::shared_ptr<AppState> state;
  std::shared_ptr<windows::WindowsState> windows_state = std::make_shared<windows::WindowsState>();
  // Registered as the host the window commands reach; touched by the test only while no call runs.
  std::shared_ptr<FakeWindowHost> fake_windows = std::make_shared<FakeWindowHost>();
  std::shared_ptr<windows::WindowHost> window_host = fake_windows;
  // A capture finds no helper unless a test brings its own.
  std::shared_ptr<capture::CaptureState> capture_state =
      std::make_shared<capture::CaptureState>(lv_capture::ScreenshotTool{"/nonexistent/lv-screencapture", {}});
  // A take's state without a recorder, microphones or windows: a test that runs takes brings them.
  std::shared_ptr<record::RecordingState> recording_state = std::make_shared<record::RecordingState>();
  ManagedStates& states = ui.managed;
  std::optional<Runtime> runtime;
  std::optional<Dispatcher> dispatcher;
  std::size_t next_ = 0;
};

// The answer of a command that failed with this code and message.
inline Reply failure(std::string_view code, std::string_view message) {
  lv_base::json::Json error = lv_base::json::Json::object();
  error["code"] = code;
  error["message"] = message;
  return {Reply::Kind::command_error, error.dump()};
}

}  // namespace lv_app_lib::testing
