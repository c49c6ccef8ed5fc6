/*
 * Builds the text of one log record. log_line turns the time into a fixed-width UTC stamp through
 * utc_stamp, takes the level's word from level_name and joins both with target and message.
 * utc_stamp splits the seconds into days and a remainder and does its calendar arithmetic on the
 * stack, with no state kept between calls.
 */
#include "support/log_line.hpp"

namespace lv_app_lib::support {
namespace {

// Fills from the right, so short values get leading zeros: 7 at width 2 gives "07". Digits beyond
// the width are dropped, and value must not be negative.
void put_digits(char* out, long long value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// Days since 1970-01-01 to a civil date (Howard Hinnant's algorithm): gmtime_r is not safe in a
// signal handler.
struct Civil {
  long long year;
  int month;
  int day;
};

Civil civil_from_days(long long days) {
  // Counts from 0000-03-01 instead, so that a leap day falls at the end of its year. Day 0 becomes
  // 719468: era 4, year 369 of it, day 306, shifted month 10, hence 1970-01-01.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long day_of_era = days - era * 146097;
  const long long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const long long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long long shifted_month = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

}  // namespace

Stamp utc_stamp(std::time_t seconds) {
  constexpr long long day_seconds = 86400;
  long long days = seconds / day_seconds;
  long long rest = seconds % day_seconds;
  // Division truncates towards zero, so times before 1970 leave a negative rest. For -1 second the
  // rest becomes 86399 and the day -1: 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += day_seconds;
    --days;
  }
  const Civil date = civil_from_days(days);
  Stamp out{'[', 'Y', 'Y', 'Y', 'Y', '-', 'M', 'M', '-', 'D', 'D', ']',
            '[', 'h', 'h', ':', 'm', 'm', ':', 's', 's', ']'};
  put_digits(&out[1], date.year, 4);
  put_digits(&out[6], date.month, 2);
  put_digits(&out[9], date.day, 2);
  put_digits(&out[13], rest / 3600, 2);
  put_digits(&out[16], rest / 60 % 60, 2);
  put_digits(&out[19], rest % 60, 2);
  return out;
}

std::string_view level_name(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::critical:
    case spdlog::level::err: return "ERROR";
    case spdlog::level::warn: return "WARN";
    case spdlog::level::info: return "INFO";
    case spdlog::level::debug: return "DEBUG";
    default: return "TRACE";
  }
}

std::string log_line(std::chrono::system_clock::time_point when, std::string_view target,
                     spdlog::level::level_enum level, std::string_view message) {
  const Stamp stamp = utc_stamp(std::chrono::system_clock::to_time_t(when));
  const std::string_view name = level_name(level);
  std::string line;
  // The brackets, the space and the line feed take 6 bytes, so the 8 spare ones cover them.
  line.reserve(stamp.size() + target.size() + name.size() + message.size() + 8);
  line.append(stamp.data(), stamp.size());
  line.append("[").append(target).append("][").append(name).append("] ");
  line.append(message).append("\n");
  return line;
}

}  // namespace lv_app_lib::support
