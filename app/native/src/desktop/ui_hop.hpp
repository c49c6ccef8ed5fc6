#pragma once
// Work for the UI thread that answers through a callback, now or once the user is done (a dialog), and
// the worker that waits for that answer without a time limit.

#include <exception>
#include <future>
#include <memory>
#include <utility>

#include "lv_app_lib/app_handle.hpp"
#include "lv_app_lib/cmd_error.hpp"

namespace lv_app_lib::desktop {

// Calls `work(answer)` on the UI thread, where `answer` takes a T once, and waits for it. A loop that
// refuses the work gives code "io" with the shell's text; work that drops `answer` unanswered (it threw,
// or a dialog went away) gives code "io", "receiving on a closed channel". Never on the UI thread.
template <class T, class Work>
std::expected<T, CmdError> answer_from_ui(AppHandle& app, Work work) {
  auto reply = std::make_shared<std::promise<T>>();
  auto answer = reply->get_future();
  auto posted = app.post_to_ui([reply = std::move(reply), work = std::move(work)]() mutable {
    try {
      work([reply = std::move(reply)](T value) { reply->set_value(std::move(value)); });
    } catch (...) {
      // Left unanswered: the waiting side sees the channel close.
    }
  });
  if (!posted) return std::unexpected(CmdError{ErrorCode::io, std::move(posted.error())});
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return std::unexpected(CmdError{ErrorCode::io, "receiving on a closed channel"});
  }
}

}  // namespace lv_app_lib::desktop
