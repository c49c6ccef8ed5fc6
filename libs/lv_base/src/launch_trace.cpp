#include "lv_base/launch_trace.hpp"

#include <time.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace lv_base::launch_trace {
namespace {

double boot_clock_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The process's start in the boot clock, from field 22 of /proc/self/stat (in clock ticks); the
// moment of the first call when that cannot be read. The command name in field 2 may hold spaces
// and parentheses, so fields are counted from its last ')'.
double process_start_ms() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  const double fallback = boot_clock_ms();
  if (!std::getline(stat, line)) return fallback;
  const auto name_end = line.rfind(')');
  if (name_end == std::string::npos) return fallback;
  std::istringstream fields(line.substr(name_end + 1));
  std::string field;
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index != 22) continue;
    const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
    if (ticks_per_second <= 0) return fallback;
    return std::stod(field) * 1e3 / double(ticks_per_second);
  }
  return fallback;
}

struct Trace {
  std::mutex mutex;
  const double start_ms = process_start_ms();
  std::vector<std::pair<std::string, double>> noted;
  Writer writer;
};

Trace& trace() {
  static Trace* one = new Trace;  // outlives the threads that may still note a moment at exit
  return *one;
}

}  // namespace

double ms_since_start() { return boot_clock_ms() - trace().start_ms; }

void mark(std::string_view stage) {
  Trace& t = trace();
  const double at = ms_since_start();
  std::lock_guard lock(t.mutex);
  for (const auto& [seen, _] : t.noted) {
    if (seen == stage) return;
  }
  t.noted.emplace_back(std::string(stage), at);
  if (t.writer) t.writer(stage, at);
}

void set_writer(Writer writer) {
  Trace& t = trace();
  std::lock_guard lock(t.mutex);
  t.writer = std::move(writer);
  if (!t.writer) return;
  for (const auto& [stage, at] : t.noted) t.writer(stage, at);
}

}  // namespace lv_base::launch_trace
