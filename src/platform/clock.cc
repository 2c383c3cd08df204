#include "platform/clock.h"

#include <time.h>


LocalDate local_date_now() {
  time_t now = ::time(nullptr);
  struct tm local;
  LocalDate d;
  if (::localtime_r(&now, &local) != nullptr) {
    d.day = local.tm_mday;
    d.month = local.tm_mon + 1;
    d.year = local.tm_year;
  }
  return d;
}

int64_t monotonic_milliseconds() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
