// The system clock: date and time of day.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

struct DateTime {
  int year = 2000;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// The date and time as milliseconds from the start of 1970, for measuring
// spans of time on the clock.
inline std::int64_t millisecondsOf(const DateTime& t) {
  using namespace std::chrono;
  const sys_days day = year_month_day{year{t.year}, month{static_cast<unsigned>(t.month)},
                                      std::chrono::day{static_cast<unsigned>(t.day)}};
  const auto at = day + hours{t.hour} + minutes{t.minute} + seconds{t.second} + milliseconds{t.millisecond};
  return duration_cast<milliseconds>(at.time_since_epoch()).count();
}

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime now() = 0;
};

}  // namespace platform
