#pragma once
// Test stand-ins for the shell: a UI loop the test thread drains, and a box that collects the answers
// of calls.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "lv_app_lib/app_handle.hpp"
#include "lv_app_lib/call.hpp"
#include "lv_app_lib/managed_states.hpp"

namespace lv_app_lib {

// Failed comparisons show the reply itself.
inline void PrintTo(const Reply& reply, std::ostream* out) {
  *out << "reply " << static_cast<int>(reply.kind) << " " << reply.body;
}

}  // namespace lv_app_lib

namespace lv_app_lib::testing {

class FakeUi : public AppHandle {
 public:
  enum class Mode { run, refuse, drop };

  explicit FakeUi(Mode mode = Mode::run) : mode_(mode) {}

  std::expected<void, std::string> post_to_ui(UiTask task) override {
    if (mode_ == Mode::refuse) return std::unexpected(std::string("event loop is closed"));
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(task));
    }
    posted_.notify_all();
    return {};
  }

  struct Event {
    std::string window;
    std::string event;
    std::string payload;
    friend bool operator==(const Event&, const Event&) = default;
  };

  // Records the event; a shell told to refuse work refuses events too.
  std::expected<void, std::string> emit_to(std::string_view window, std::string_view event,
                                           std::string_view payload_json) override {
    if (mode_ == Mode::refuse) return std::unexpected(std::string("event loop is closed"));
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(window), std::string(event), std::string(payload_json)});
    return {};
  }

  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  const ManagedStates& states() const override { return managed; }

  std::expected<void, std::string> emit_all(std::string_view event, std::string_view payload_json) override {
    std::lock_guard lock(mutex_);
    emitted_.emplace_back(event, payload_json);
    return {};
  }

  // Every event sent to all windows so far, as (name, payload).
  std::vector<std::pair<std::string, std::string>> emitted() const {
    std::lock_guard lock(mutex_);
    return emitted_;
  }

  // Runs posted tasks on the calling thread (or drops them unrun) until `done()` holds.
  template <class Done>
  void pump_until(Done done) {
    std::unique_lock lock(mutex_);
    while (!done()) {
      posted_.wait(lock, [&] { return !queue_.empty() || done(); });
      while (!queue_.empty()) {
        UiTask task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        if (mode_ == Mode::run) task();
        task = nullptr;
        lock.lock();
      }
    }
  }

  // Wakes a pump so that it checks its condition again.
  void poke() {
    { std::lock_guard lock(mutex_); }  // a pump between its check and its wait cannot miss this
    posted_.notify_all();
  }

  // Records the exit the app asked for.
  void exit_app(int status) override {
    std::lock_guard lock(mutex_);
    exit_status_ = status;
  }
  std::optional<int> exit_status() const {
    std::lock_guard lock(mutex_);
    return exit_status_;
  }

  std::optional<std::string> web_engine_version() const override { return web_engine; }

  // Records the file; a shell told to refuse work refuses it.
  std::expected<void, std::string> admit_asset(const std::filesystem::path& file) override {
    if (mode_ == Mode::refuse) return std::unexpected(std::string("asset scope is closed"));
    std::lock_guard lock(mutex_);
    admitted_.push_back(file);
    return {};
  }
  std::vector<std::filesystem::path> admitted() const {
    std::lock_guard lock(mutex_);
    return admitted_;
  }

  ManagedStates managed;
  std::optional<std::string> web_engine = "2.50.1";

 private:
  Mode mode_;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> emitted_;
  std::condition_variable posted_;
  std::deque<UiTask> queue_;
  std::vector<Event> events_;
  std::optional<int> exit_status_;
  std::vector<std::filesystem::path> admitted_;
};

// Collects the answers of calls by the index each call was given, from whichever thread gives them.
template <class Answer>
class AnswersOf {
 public:
  explicit AnswersOf(FakeUi* ui = nullptr) : ui_(ui) {}

  void add(std::size_t index, Answer answer) {
    {
      std::lock_guard lock(mutex_);
      if (answers_.size() <= index) answers_.resize(index + 1);
      answers_[index].push_back(std::move(answer));
      ++total_;
    }
    changed_.notify_all();
    if (ui_ != nullptr) ui_->poke();
  }

  std::size_t total() const {
    std::lock_guard lock(mutex_);
    return total_;
  }

  // Waits until `count` answers have arrived in all (draining the UI loop meanwhile when there is one).
  void wait_for(std::size_t count) {
    if (ui_ != nullptr) {
      ui_->pump_until([&] { return total() >= count; });
      return;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return total_ >= count; });
  }

  // Every answer the call of that index got.
  std::vector<Answer> of(std::size_t index) const {
    std::lock_guard lock(mutex_);
    return index < answers_.size() ? answers_[index] : std::vector<Answer>{};
  }

 private:
  FakeUi* ui_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<Answer>> answers_;
  std::size_t total_ = 0;
};

// The dispatcher's own replies, handed in through the responder a call carries.
class Answers : public AnswersOf<Reply> {
 public:
  using AnswersOf<Reply>::AnswersOf;

  Responder responder(std::size_t index) {
    return [this, index](Reply reply) { add(index, std::move(reply)); };
  }
};

}  // namespace lv_app_lib::testing
