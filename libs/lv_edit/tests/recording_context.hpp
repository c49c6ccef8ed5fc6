#pragma once
// An EditContext that records the progress an operation reports, and can cancel the edit as soon as the
// first report comes in, the way a user pressing Cancel mid-way would.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "lv_edit/context.hpp"

namespace lv_edit::testing {

class RecordingContext {
 public:
  struct Report {
    float fraction;
    std::string stage;
  };

  explicit RecordingContext(bool cancel_on_first_report = false) : cancel_on_first_(cancel_on_first_report) {}

  const EditContext& context() const { return context_; }
  std::vector<Report> reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
  }

 private:
  void record(float fraction, std::string_view stage) {
    std::lock_guard lock(mutex_);
    reports_.push_back({fraction, std::string(stage)});
    if (cancel_on_first_) cancel_ = true;
  }

  const bool cancel_on_first_;
  std::atomic<bool> cancel_{false};
  mutable std::mutex mutex_;
  std::vector<Report> reports_;
  EditContext context_{[this](float fraction, std::string_view stage) { record(fraction, stage); }, cancel_};
};

}  // namespace lv_edit::testing
