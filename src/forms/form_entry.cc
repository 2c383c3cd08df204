#include "forms/form_entry.h"

#include <cstdio>

std::string iso_date_text(int year, int month, int day) {
  char s[40];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d", year, month, day);
  return s;
}

std::string iso_run_date(const RunDate& today) {
  return iso_date_text(static_cast<int>(today.year) + 1900, today.month,
                       today.day);
}

std::string entry_iso_date(const EntryParts& entry) {
  const EntryDate& d = entry.read_date;
  int year = full_year_of_list_year(d.year);
  if (year < 0 || !is_calendar_date(year, d.month, d.day)) return "";
  return iso_date_text(year, d.month, d.day);
}
