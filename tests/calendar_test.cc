/*
 * Tests the date arithmetic that decides whether a listed file is new. Day numbers come from a
 * table of 365 days, two-digit years are placed in a century, and is_new_date combines both with
 * the run's date and a window in days. Run dates are made from day, month and years since 1900,
 * while the date judged is given as month, day and two-digit year, so the argument orders differ
 * between the two.
 */
#include "input/calendar.h"

#include <gtest/gtest.h>

namespace {

// February has 28 days here, so 29 February and 1 March are both day 60. The day is added
// unchecked: 31 April is 90 + 31 = 121, the same as 1 May, and day 0 of January gives 0.
TEST(DayOfYear, UsesTheTableWithoutLeapDays) {
  const struct {
    int month, day, want;
  } cases[] = {
      {1, 1, 1},    {2, 28, 59}, {2, 29, 60},   {3, 1, 60}, {12, 31, 365},
      {4, 31, 121}, {5, 1, 121}, {10, 15, 288}, {3, 7, 66}, {1, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(day_of_year(c.month, c.day), c.want) << c.month << "-" << c.day;
}

// 69 to 99 fall in the 1900s and 0 to 68 in the 2000s; a value outside 0 to 99 gives -1, which
// stands for no year.
TEST(FullYear, ExpandsTwoDigitYearsAsStrptime) {
  EXPECT_EQ(full_year_of_list_year(69), 1969);
  EXPECT_EQ(full_year_of_list_year(99), 1999);
  EXPECT_EQ(full_year_of_list_year(0), 2000);
  EXPECT_EQ(full_year_of_list_year(68), 2068);
  EXPECT_EQ(full_year_of_list_year(-1), -1);
  EXPECT_EQ(full_year_of_list_year(100), -1);
}

TEST(TwoDigitYear, IsTheFullYearModHundredInAnyCentury) {
  const struct {
    int full_year, want;
  } cases[] = {
      {1, 1},     {99, 99},   {100, 0},   {1850, 50},  {1899, 99},
      {1900, 0},  {1994, 94}, {2000, 0},  {2026, 26},  {2068, 68},
      {2069, 69}, {9999, 99}, {40000, 0}, {40099, 99},  // past 16 bits
  };
  // Years before 1900 reach the function as negative offsets: 1850 is passed as -50, and the
  // answer must be 50 and not a negative remainder.
  for (const auto& c : cases)
    EXPECT_EQ(two_digit_year(make_run_date(1, 1, c.full_year - 1900)), c.want)
        << c.full_year;
}

// One judgement: the run's date, the window, then the listed date with its year in two digits. The
// window is signed, and the cases use zero and negative ones too.
struct NewCase {
  const char* label;
  RunDate today;
  int16_t window;
  int month, day, year;
  bool want;
};

// The strict counterpart of day_of_year: 31 April is refused here. 1900 and 2000 together test the
// century rule, by which only the latter is a leap year.
TEST(IsCalendarDate, KnowsEachMonthsLengthAndTheLeapYears) {
  const struct {
    int year, month, day;
    bool want;
  } cases[] = {
      {1994, 1, 31, true},  {1994, 4, 30, true},  {1994, 4, 31, false},
      {1994, 12, 31, true}, {1994, 13, 1, false}, {1994, 0, 1, false},
      {1994, 1, 0, false},  {2024, 2, 29, true},  {2023, 2, 29, false},
      {2000, 2, 29, true},  {1900, 2, 29, false}, {2023, 2, 28, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_calendar_date(c.year, c.month, c.day), c.want)
        << c.year << "-" << c.month << "-" << c.day;
}

TEST(IsNewDate, JudgesAgainstTheWindowAcrossYears) {
  const RunDate oct15_1997 = make_run_date(15, 10, 97);
  const RunDate jan3_1997 = make_run_date(3, 1, 97);
  const RunDate jan3_2000 = make_run_date(3, 1, 100);
  const RunDate jan5_1994 = make_run_date(5, 1, 94);
  const RunDate mar7_1994 = make_run_date(7, 3, 94);
  const RunDate dec22_2026 = make_run_date(22, 12, 126);
  const RunDate jan2_2027 = make_run_date(2, 1, 127);
  const RunDate mar7_1850 = make_run_date(7, 3, -50);
  const RunDate dec31_2068 = make_run_date(31, 12, 168);
  const RunDate jan3_2069 = make_run_date(3, 1, 169);
  const RunDate dec31_9999 = make_run_date(31, 12, 8099);
  const RunDate jan1_40000 = make_run_date(1, 1, 38100);  // wraps in 16 bits
  // 15 October is day 288, so a window of 7 puts the threshold at 281, 8 October. When it falls
  // below the year's start it moves into last year: 3 January gives 3 - 7 = -4, and -4 + 365 = 361
  // is 27 December. A window of -2 moves it forward, from 7 March to 9 March. Dates two or more
  // years back are not new, even with a window of 999.
  const NewCase cases[] = {
      {"a week back is new", oct15_1997, 7, 10, 8, 97, true},
      {"eight days back is not", oct15_1997, 7, 10, 7, 97, false},
      {"later this year is new", oct15_1997, 7, 12, 31, 97, true},
      {"same year start", jan3_1997, 7, 1, 1, 97, true},
      {"last year at the threshold", jan3_1997, 7, 12, 27, 96, true},
      {"last year below it", jan3_1997, 7, 12, 26, 96, false},
      {"years back is no longer new", jan3_1997, 7, 12, 27, 88, false},
      {"2000: yesterday is new", jan3_2000, 7, 1, 2, 0, true},
      {"2000: last December", jan3_2000, 7, 12, 30, 99, true},
      {"2000: two years back", jan3_2000, 7, 12, 30, 98, false},
      {"N 10: last December", jan5_1994, 10, 12, 28, 93, true},
      {"N 10: three years back", jan5_1994, 10, 12, 28, 90, false},
      {"N 10: too early", jan5_1994, 10, 12, 20, 93, false},
      {"N 10: this year", jan5_1994, 10, 1, 2, 94, true},
      {"N 10: later this year", jan5_1994, 10, 6, 30, 94, true},
      {"N 0: today", mar7_1994, 0, 3, 7, 94, true},
      {"N 0: yesterday", mar7_1994, 0, 3, 6, 94, false},
      {"N 0: last year's last day", mar7_1994, 0, 12, 31, 93, false},
      {"N -2: two days ahead", mar7_1994, -2, 3, 9, 94, true},
      {"N -2: tomorrow", mar7_1994, -2, 3, 8, 94, false},
      {"2026: yesterday", dec22_2026, 7, 12, 21, 26, true},
      {"2026: a week back", dec22_2026, 7, 12, 15, 26, true},
      {"2026: eight days back", dec22_2026, 7, 12, 14, 26, false},
      {"2026: eight years back", dec22_2026, 7, 12, 21, 18, false},
      {"2026: a 1990s date", dec22_2026, 7, 12, 21, 96, false},
      {"2026: next year counts as later", dec22_2026, 7, 1, 1, 27, true},
      {"2027 new year: last December", jan2_2027, 7, 12, 28, 26, true},
      {"2027 new year: too early", jan2_2027, 7, 12, 25, 26, false},
      {"month 0 is never new", dec22_2026, 7, 0, 0, 0, false},
      {"month 13 is never new", dec22_2026, 7, 13, 1, 26, false},
      {"a year beyond two digits is no date", dec22_2026, 7, 12, 22, 126,
       false},
      {"unchecked day 31 April", dec22_2026, 400, 4, 31, 26, true},
      {"1850: 1969 is later", mar7_1850, 7, 1, 1, 69, true},
      {"1850: 2068 is later", mar7_1850, 7, 12, 31, 68, true},
      {"2068: a day back", dec31_2068, 7, 12, 30, 68, true},
      {"2068: 69 is 1969", dec31_2068, 7, 1, 1, 69, false},
      {"2069: last December is 2068", jan3_2069, 7, 12, 30, 68, true},
      {"2069: 69 is still 1969", jan3_2069, 7, 1, 2, 69, false},
      {"9999: 2068 lies millennia back", dec31_9999, 999, 12, 31, 68, false},
      {"year 40000 does not wrap back", jan1_40000, 7, 12, 31, 68, false},
  };
  for (const NewCase& c : cases) {
    EXPECT_EQ(is_new_date(c.today, c.window, c.month, c.day, c.year), c.want)
        << c.label;
  }
}

// Uses the host's real clock, so only ranges can be checked, and the day number is compared with
// the one its own month and day give.
TEST(RunDate, HoldsTodayFromTheClock) {
  RunDate d = read_run_date();
  EXPECT_GE(d.month, 1);
  EXPECT_LE(d.month, 12);
  EXPECT_GE(d.year, 126);  // this code was written in 2026
  EXPECT_EQ(d.doy, day_of_year(d.month, d.day));
}

}  // namespace
