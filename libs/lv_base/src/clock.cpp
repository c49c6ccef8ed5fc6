/*
 * Reads the wall clock as milliseconds since the epoch and formats times in the local zone; a text
 * that does not fit 256 bytes with its terminator comes back empty.
 */
#include "lv_base/clock.hpp"

#include <ctime>

namespace lv_base {

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string format_local_time(std::chrono::system_clock::time_point when, std::string_view pattern) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  std::string format(pattern);
  char buffer[256];
  std::size_t length = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
  return std::string(buffer, length);
}

}  // namespace lv_base
