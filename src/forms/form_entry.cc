#include "forms/form_entry.h"

#include <cstdio>

std::string iso_date_text(int year, int month, int day) {
  if (year < 0 || year > 9999 || month < 0 || month > 99 || day < 0 ||
      day > 99) {
    char s[40];
    std::snprintf(s, sizeof s, "%04d-%02d-%02d", year, month, day);
    return s;
  }
  // Made by hand: twice an entry for some forms, where printf's cost shows.
  const char s[10] = {static_cast<char>('0' + year / 1000),
                      static_cast<char>('0' + year / 100 % 10),
                      static_cast<char>('0' + year / 10 % 10),
                      static_cast<char>('0' + year % 10),
                      '-',
                      static_cast<char>('0' + month / 10),
                      static_cast<char>('0' + month % 10),
                      '-',
                      static_cast<char>('0' + day / 10),
                      static_cast<char>('0' + day % 10)};
  return std::string(s, sizeof s);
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
