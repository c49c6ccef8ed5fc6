#pragma once
// Progress reporters for the edit tests: they keep every report, from whichever thread makes it, and can
// set a cancel flag when a given stage first reports, or on the first report of all, the way a user
// pressing Cancel mid-way would.

#include <atomic>
#include <cmath>
#include <cstdint>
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

// Collects the reports of one edit.
class Reports {
 public:
  ProgressReporter reporter() {
    return [this](float fraction, std::string_view stage) {
      std::lock_guard lock(mutex_);
      got_.push_back({fraction, std::string(stage)});
      if (cancel_flag_ != nullptr && (cancel_on_any_ || stage == cancel_stage_)) *cancel_flag_ = true;
    };
  }
  std::vector<Report> got() const {
    std::lock_guard lock(mutex_);
    return got_;
  }
  // Sets `flag` on the first report of `stage`, so the operation's next cancel test sees it.
  void cancel_at(std::string stage, std::atomic<bool>& flag) {
    std::lock_guard lock(mutex_);
    cancel_stage_ = std::move(stage);
    cancel_flag_ = &flag;
  }
  // Sets `flag` on the first report, whatever its stage.
  void cancel_at_first(std::atomic<bool>& flag) {
    std::lock_guard lock(mutex_);
    cancel_on_any_ = true;
    cancel_flag_ = &flag;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Report> got_;
  std::string cancel_stage_;
  bool cancel_on_any_ = false;
  std::atomic<bool>* cancel_flag_ = nullptr;
};

// A context whose reports are kept and whose cancel flag the test holds.
class RecordingContext {
 public:
  explicit RecordingContext(bool cancel_on_first_report = false) {
    if (cancel_on_first_report) reports_.cancel_at_first(cancel);
  }

  void cancel_at(std::string stage) { reports_.cancel_at(std::move(stage), cancel); }
  std::vector<Report> reports() const { return reports_.got(); }

  // Whether the reports count `units` units under `stage`: the start (0) at most once and first, then
  // every fraction a whole number of units above 0, and the work reported finished exactly once. Racing
  // workers may skip a percent, so the number of reports is not fixed.
  bool counted(std::uint64_t units, std::string_view stage) const {
    int finished = 0;
    const std::vector<Report> all = reports();
    for (std::size_t i = 0; i < all.size(); ++i) {
      const Report& r = all[i];
      const double scaled = static_cast<double>(r.fraction) * static_cast<double>(units);
      const bool start = i == 0 && r.fraction == 0;
      if (r.stage != stage || std::abs(scaled - std::round(scaled)) > 1e-3 || (r.fraction <= 0 && !start))
        return false;
      finished += r.fraction == 1.0f ? 1 : 0;
    }
    return finished == 1;
  }

  const EditContext& context() const { return context_; }
  std::atomic<bool> cancel{false};

 private:
  Reports reports_;
  EditContext context_{reports_.reporter(), cancel};
};

// The failure's text, or "no failure" when the edit succeeded.
inline std::string failure_text(const EditResult& result) {
  return result ? "no failure" : result.error().text();
}

}  // namespace lv_edit::testing
