#pragma once
// The full command table behind the dispatcher, with the application state registered, for tests that
// call commands the way the front end does.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "fake_shell.hpp"
#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/dispatcher.hpp"

namespace lv_app_lib::testing {

class FrontEndCalls : public ::testing::Test {
 protected:
  FrontEndCalls() : answers(&ui), state(std::make_shared<AppState>(1u << 30)) {
    states.manage(state);
    runtime.emplace();
    dispatcher.emplace(ui, states, *runtime);
  }

  // Sends one call and returns its answer.
  Reply call(std::string command, Payload payload) {
    const std::size_t index = next_++;
    EXPECT_TRUE(
        dispatcher->handle(Call{std::move(command), std::move(payload), "main", answers.responder(index)}));
    answers.wait_for(index + 1);
    auto got = answers.of(index);
    EXPECT_EQ(got.size(), 1u);
    return got.empty() ? Reply{} : got.front();
  }
  Reply call(std::string command, std::string json) {
    return call(std::move(command), Payload::json(std::move(json)));
  }

  FakeUi ui;
  Answers answers;
  std::shared_ptr<AppState> state;
  ManagedStates& states = ui.managed;
  std::optional<Runtime> runtime;
  std::optional<Dispatcher> dispatcher;
  std::size_t next_ = 0;
};

}  // namespace lv_app_lib::testing
