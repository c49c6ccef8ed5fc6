/*
 * Turns progress fractions into compact JSON events and limits how often they go out.
 * ExportProgress looks at its cancel flag first and only then passes the fraction to its throttle.
 * The throttle reads the clock, decides and sends under one lock, so payloads leave one at a time.
 */
#include "commands/edit_progress.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "lv_base/json_write.hpp"

namespace lv_app_lib::commands {

ProgressThrottle::ProgressThrottle(Send send, Clock clock)
    : send_(std::move(send)), clock_(std::move(clock)) {}

void ProgressThrottle::report(float fraction, std::string_view stage) {
  std::lock_guard lock(mutex_);
  const auto now = clock_();
  // After an event at 100 ms, a report at 149 ms is dropped without moving last_sent_, and one at
  // 150 ms is sent.
  if (last_sent_ && now - *last_sent_ < kSpacing) return;
  last_sent_ = now;
  // Runs with the mutex held, so send_ must not report to this same throttle.
  send_(progress_payload(fraction, stage));
}

void ProgressThrottle::report_now(float fraction, std::string_view stage) {
  std::lock_guard lock(mutex_);
  last_sent_ = clock_();
  send_(progress_payload(fraction, stage));
}

ExportProgress::ExportProgress(const std::atomic<bool>& cancel, ProgressThrottle::Send send,
                               ProgressThrottle::Clock clock)
    : cancel_(cancel), throttle_(std::move(send), std::move(clock)) {}

bool ExportProgress::operator()(float fraction) {
  constexpr std::string_view stage = "Saving video";
  if (cancel_.load()) return false;
  if (fraction >= 1)
    throttle_.report_now(fraction, stage);
  else
    throttle_.report(fraction, stage);
  return true;
}

std::string progress_payload(float fraction, std::string_view stage) {
  lv_base::json::Json payload = lv_base::json::Json::object();
  payload["fraction"] = lv_base::json::float_value(fraction);
  payload["stage"] = stage;
  return lv_base::json::to_compact_text(payload);
}

}  // namespace lv_app_lib::commands
