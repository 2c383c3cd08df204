// Host clocks: the local calendar date, a monotonic clock.
#pragma once

#include <cstdint>

struct LocalDate {
  int day = 1;    // 1 to 31
  int month = 1;  // 1 to 12
  int year = 0;   // counted from 1900
};

LocalDate local_date_now();
int64_t monotonic_milliseconds();
