#include "forms/form_entry.h"

#include <cstdio>

namespace {

// YYYY-MM-DD of a year 0 to 9999 and a month and day 0 to 99, 10 bytes.
void put_iso_date(char* s, int year, int month, int day) {
  s[0] = static_cast<char>('0' + year / 1000);
  s[1] = static_cast<char>('0' + year / 100 % 10);
  s[2] = static_cast<char>('0' + year / 10 % 10);
  s[3] = static_cast<char>('0' + year % 10);
  s[4] = '-';
  s[5] = static_cast<char>('0' + month / 10);
  s[6] = static_cast<char>('0' + month % 10);
  s[7] = '-';
  s[8] = static_cast<char>('0' + day / 10);
  s[9] = static_cast<char>('0' + day % 10);
}

// The entry's calendar date in `s` (10 bytes), or false.
bool entry_date_into(const EntryParts& entry, char* s) {
  const EntryDate& d = entry.read_date;
  int year = full_year_of_list_year(d.year);  // 1969 to 2068, or -1
  if (year < 0 || !is_calendar_date(year, d.month, d.day)) return false;
  put_iso_date(s, year, d.month, d.day);
  return true;
}

}  // namespace

std::string iso_date_text(int year, int month, int day) {
  if (year < 0 || year > 9999 || month < 0 || month > 99 || day < 0 ||
      day > 99) {
    char s[40];
    std::snprintf(s, sizeof s, "%04d-%02d-%02d", year, month, day);
    return s;
  }
  // Made by hand: for every entry of some forms, where printf's cost shows.
  char s[10];
  put_iso_date(s, year, month, day);
  return std::string(s, sizeof s);
}

std::string iso_run_date(const RunDate& today) {
  return iso_date_text(static_cast<int>(today.year) + 1900, today.month,
                       today.day);
}

std::string entry_iso_date(const EntryParts& entry) {
  char s[10];
  if (!entry_date_into(entry, s)) return "";
  return std::string(s, sizeof s);
}

std::string_view line_iso_date(const FormLine& line) {
  if (!line.iso_date_made) {
    line.iso_date_length =
        entry_date_into(entry_parts(line), line.iso_date) ? 10 : 0;
    line.iso_date_made = true;
  }
  return {line.iso_date, line.iso_date_length};
}
