/*
 * Reads the wall clock once and splits it into local calendar fields.
 */
#include "platform/posix/system_clock.h"

#include <sys/time.h>

#include <ctime>

namespace platform {

DateTime SystemClock::now() {
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  std::tm local{};
  const std::time_t seconds = tv.tv_sec;
  ::localtime_r(&seconds, &local);
  // tm counts years from 1900 and months from 0; 999999 microseconds become 999 milliseconds,
  // never 1000.
  return DateTime{local.tm_year + 1900,
                  local.tm_mon + 1,
                  local.tm_mday,
                  local.tm_hour,
                  local.tm_min,
                  local.tm_sec,
                  static_cast<int>(tv.tv_usec / 1000)};
}

}  // namespace platform
