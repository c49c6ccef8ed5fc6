#pragma once
// A progress reporter for the edit tests that keeps every report, from whichever thread makes it, and
// can set the cancel flag when a given stage first reports.

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lv_edit/context.hpp"

namespace lv_edit::testing {

struct Report {
  float fraction;
  std::string stage;
  friend bool operator==(const Report&, const Report&) = default;
};

// The failure's text, or "no failure" when the edit succeeded.
inline std::string failure_text(const EditResult& result) {
  return result ? "no failure" : result.error().text();
}

class RecordingContext {
 public:
  // Sets the flag on the first report of `stage`, so the next cancel test of the operation sees it.
  void cancel_at(std::string stage) { cancel_stage_ = std::move(stage); }
  std::vector<Report> reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
  }
  const EditContext& context() const { return context_; }
  std::atomic<bool> cancel{false};

 private:
  void record(float fraction, std::string_view stage) {
    std::lock_guard lock(mutex_);
    reports_.push_back({fraction, std::string(stage)});
    if (!cancel_stage_.empty() && stage == cancel_stage_) cancel = true;
  }

  mutable std::mutex mutex_;
  std::vector<Report> reports_;
  std::string cancel_stage_;
  EditContext context_{[this](float fraction, std::string_view stage) { record(fraction, stage); }, cancel};
};

}  // namespace lv_edit::testing
