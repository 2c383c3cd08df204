/*
 * Wraps the system's time calls and keeps no state; intervals need the monotonic count, since the
 * wall clock can be set back.
 */
#include "platform/clock.h"

#include <time.h>

#include <cstdio>

LocalDate local_date_now() {
  time_t now = ::time(nullptr);
  struct tm local;
  LocalDate d;
  // When the conversion fails, the defaults stand: 1 January, year 0 (1900).
  if (::localtime_r(&now, &local) != nullptr) {
    d.day = local.tm_mday;
    d.month = local.tm_mon + 1;
    d.year = local.tm_year;
  }
  return d;
}

int64_t unix_seconds_now() { return static_cast<int64_t>(::time(nullptr)); }

std::string utc_rfc3339(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm utc;
  if (::gmtime_r(&t, &utc) == nullptr) return "1970-01-01T00:00:00Z";
  char s[64];
  std::snprintf(s, sizeof s, "%04d-%02d-%02dT%02d:%02d:%02dZ",
                utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                utc.tm_min, utc.tm_sec);
  return s;
}

int64_t monotonic_milliseconds() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // Drops the part below a millisecond: 2 s and 345678901 ns give 2345.
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
