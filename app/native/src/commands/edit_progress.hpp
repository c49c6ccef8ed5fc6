#pragma once
// The progress reporter of one edit: the operation's workers report as often as they like, and the
// calling window gets at most one "edit-progress" event every 50 ms. The first report is always sent;
// later ones are dropped until 50 ms have passed since the last event sent, and no final event is forced.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace lv_app_lib::commands {

class ProgressThrottle {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Send = std::function<void(std::string_view payload_json)>;

  static constexpr std::chrono::milliseconds kSpacing{50};

  explicit ProgressThrottle(Send send, Clock clock = &std::chrono::steady_clock::now);

  // Safe to call from several threads at once.
  void report(float fraction, std::string_view stage);
  // Sent whenever the last event was, and counted as the last event.
  void report_now(float fraction, std::string_view stage);

 private:
  Send send_;
  Clock clock_;
  std::mutex mutex_;
  std::optional<std::chrono::steady_clock::time_point> last_sent_;
};

// The progress of a video export, as its frame pump asks for it: false once `cancel` is set, with
// nothing sent from then on; otherwise the report goes through the throttle, except that the final one
// (fraction 1) always goes out, so the bar is seen full.
class ExportProgress {
 public:
  ExportProgress(const std::atomic<bool>& cancel, ProgressThrottle::Send send,
                 ProgressThrottle::Clock clock = &std::chrono::steady_clock::now);
  bool operator()(float fraction);

 private:
  const std::atomic<bool>& cancel_;
  ProgressThrottle throttle_;
};

// {"fraction":…,"stage":…}, the fraction written as the single-precision value the operation gave.
std::string progress_payload(float fraction, std::string_view stage);

}  // namespace lv_app_lib::commands
