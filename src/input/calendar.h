// Today's date and the newness window. Days of the year come from a 365-day
// table without leap days, for today and for list dates alike.
#pragma once

#include <cstdint>

struct RunDate {
  int16_t day = 1;
  int16_t month = 1;
  int32_t year = 0;  // counted from 1900; wide, so no clock year wraps
  int16_t doy = 1;
};

// Read once, from the local clock.
RunDate read_run_date();
RunDate make_run_date(int day, int month, int year_from_1900);
// The last two digits of today's full year, 0 to 99, in any century.
int32_t two_digit_year(const RunDate& today);
// Days before `month` plus `day`; a month outside 1..12 adds nothing.
int32_t day_of_year(int month, int day);
// A two-digit list year as strptime's %y reads it; -1 when not 0..99.
int32_t full_year_of_list_year(int list_year);
// Whether a list date (month, day, two-digit year) lies in the window of
// `window_days` days before today, or later.
bool is_new_date(const RunDate& today, int16_t window_days, int month, int day,
                 int list_year);
