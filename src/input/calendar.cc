/*
 * Puts dates on one scale of days, full year times 365 plus day of the year, so that newness is a
 * single comparison with the window's first key. The day of the year is filled in when the run
 * date is made, and the window is then computed from it.
 */
#include "input/calendar.h"

#include "platform/clock.h"

int32_t day_of_year(int month, int day) {
  int32_t before = month >= 1 && month <= 12 ? kDaysBeforeMonth[month - 1] : 0;
  // With no leap day in the table, 02-29 and 03-01 both give 60.
  return before + day;
}

RunDate make_run_date(int day, int month, int year_from_1900) {
  RunDate d;
  d.day = static_cast<int16_t>(day);
  d.month = static_cast<int16_t>(month);
  d.year = year_from_1900;
  d.doy = static_cast<int16_t>(day_of_year(month, day));
  return d;
}

int32_t two_digit_year(const RunDate& today) {
  // 1900 is whole centuries; before it the year and its remainder are
  // negative.
  int32_t r = today.year % 100;
  // A year of -1, which is 1899, leaves -1 here and becomes 99.
  return r < 0 ? r + 100 : r;
}

RunDate read_run_date() {
  LocalDate now = local_date_now();
  return make_run_date(now.day, now.month, now.year);
}

NewDateWindow make_new_date_window(const RunDate& today, int16_t window_days) {
  // 64 bits: exact for any year the clock can give.
  int64_t this_year = int64_t{1900} + today.year;
  // The subtraction may cross New Year: 2026-01-03 less 7 days is 739490 + 3 - 7 = 739486, the key
  // of 2025-12-27 (739125 + 361).
  return NewDateWindow{this_year * kDaysPerYear + today.doy - window_days};
}

bool date_is_in(const NewDateWindow& window, int month, int day,
                int list_year) {
  // A ruler of dashes or a garbled date is no file.
  if (month < 1 || month > 12) return false;
  int32_t year = full_year_of_list_year(list_year);
  if (year < 0) return false;
  return int64_t{year} * kDaysPerYear + day_of_year(month, day) >=
         window.first_key;
}

bool is_new_date(const RunDate& today, int16_t window_days, int month, int day,
                 int list_year) {
  return date_is_in(make_new_date_window(today, window_days), month, day,
                    list_year);
}

bool is_calendar_date(int year, int month, int day) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30,
                                    31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}
