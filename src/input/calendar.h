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
constexpr int32_t full_year_of_list_year(int list_year) {
  if (list_year < 0 || list_year > 99) return -1;
  return list_year < 69 ? 2000 + list_year : 1900 + list_year;
}
// Whether the day is one of the true calendar's (no 04-31, no 02-29-23).
bool is_calendar_date(int year, int month, int day);
// Whether a list date (month, day, two-digit year) lies in the window of
// `window_days` days before today, or later.
bool is_new_date(const RunDate& today, int16_t window_days, int month, int day,
                 int list_year);

// The same window made once for a whole list: a date is new when its key,
// its full year's days plus its day of the year, is at least `first_key`.
struct NewDateWindow {
  int64_t first_key = 0;
};
NewDateWindow make_new_date_window(const RunDate& today, int16_t window_days);
bool date_is_in(const NewDateWindow& window, int month, int day, int list_year);

inline constexpr int64_t kDaysPerYear = 365;
// Days before each month in a year of 365 days.
inline constexpr int32_t kDaysBeforeMonth[12] = {0,   31,  59,  90,  120, 151,
                                                 181, 212, 243, 273, 304, 334};

// The key of a two-digit list year, 0 to 99: its full year's days.
inline constexpr auto kListYearKey = [] {
  struct Keys {
    int64_t of[100];
  } keys{};
  for (int y = 0; y < 100; ++y)
    keys.of[y] = full_year_of_list_year(y) * kDaysPerYear;
  return keys;
}();
// Days before a month, 0 to 99, for the key; a month outside 1..12 gets a
// key below every window's, so its date is never new.
inline constexpr auto kListMonthKey = [] {
  constexpr int64_t kNever = INT64_MIN / 2;  // far below any first_key
  struct Keys {
    int64_t of[100];
  } keys{};
  for (int m = 0; m < 100; ++m)
    keys.of[m] = m >= 1 && m <= 12 ? kDaysBeforeMonth[m - 1] : kNever;
  return keys;
}();
