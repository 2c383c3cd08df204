#include "forms/form_entry.h"

#include <algorithm>
#include <cstdio>

#include "input/calendar.h"
#include "listing/area_section.h"
#include "listing/file_list.h"

namespace {

constexpr size_t kSizeStart = 13;
constexpr size_t kDateStart = 24;
constexpr size_t kDescriptionStart = 32;

std::string_view columns(std::string_view line, size_t from, size_t to) {
  if (from >= line.size()) return {};
  return line.substr(from, std::min(to, line.size()) - from);
}

}  // namespace

std::string iso_date_text(int year, int month, int day) {
  char s[40];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d", year, month, day);
  return s;
}

std::string iso_run_date(const RunDate& today) {
  return iso_date_text(static_cast<int>(today.year) + 1900, today.month,
                       today.day);
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

EntryFields split_entry_line(std::string_view line) {
  EntryFields f;
  f.name = trim_blanks(columns(line, 0, kSizeStart));
  f.size = entry_size(line.data(), line.size());
  f.date = columns(line, kDateStart, kDescriptionStart);
  f.description = trim_blanks(columns(line, kDescriptionStart, line.size()));
  EntryDate d = read_entry_date(line.data(), line.size());
  int year = full_year_of_list_year(d.year);
  if (year > 0 && is_calendar_date(year, d.month, d.day))
    f.iso_date = iso_date_text(year, d.month, d.day);
  return f;
}
