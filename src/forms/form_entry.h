// An entry line taken apart for the forms that show it in columns: the
// positions, the size and the date kova.lst's rules read there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "input/calendar.h"

struct EntryFields {
  std::string_view name;         // positions 0 to 12, blanks trimmed
  int64_t size = 0;              // the digits among positions 13 to 23
  std::string_view date;         // positions 24 to 31 as written
  std::string_view description;  // position 32 on, blanks trimmed
  // The date as YYYY-MM-DD, with the century the newness rule gives; empty
  // when it is no calendar date (04-31, 13-01-94, 02-29-23).
  std::string iso_date;
};

EntryFields split_entry_line(std::string_view line);
// YYYY-MM-DD.
std::string iso_date_text(int year, int month, int day);
// Today as YYYY-MM-DD.
std::string iso_run_date(const RunDate& today);
// Without the blanks at either end.
std::string_view trim_blanks(std::string_view text);
