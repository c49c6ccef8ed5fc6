#pragma once
// An EditContext that records the progress an operation reports, and can cancel the edit as soon as the
// first report comes in, the way a user pressing Cancel mid-way would.

#include <atomic>
#include <cmath>
#include <cstdint>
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

  // Whether the reports count `units` units under `stage`: every fraction is a whole number of units,
  // and the work was reported finished exactly once. Racing workers may skip a percent, so the number of
  // reports is not fixed.
  bool counted(std::uint64_t units, std::string_view stage) const {
    std::lock_guard lock(mutex_);
    int finished = 0;
    for (const Report& r : reports_) {
      const double scaled = static_cast<double>(r.fraction) * static_cast<double>(units);
      if (r.stage != stage || std::abs(scaled - std::round(scaled)) > 1e-3 || r.fraction <= 0) return false;
      finished += r.fraction == 1.0f ? 1 : 0;
    }
    return finished == 1;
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
