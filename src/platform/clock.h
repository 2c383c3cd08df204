// Host clocks: the local calendar date, a monotonic clock.
#pragma once

#include <cstdint>
#include <string>

struct LocalDate {
  int day = 1;    // 1 to 31
  int month = 1;  // 1 to 12
  int year = 0;   // counted from 1900
};

LocalDate local_date_now();
// Seconds since the epoch, from the same clock as the date.
int64_t unix_seconds_now();
// A moment as RFC 3339 gives it in UTC: 2026-12-25T06:30:00Z.
std::string utc_rfc3339(int64_t seconds);
int64_t monotonic_milliseconds();
