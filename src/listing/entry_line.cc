#include "listing/entry_line.h"

#include <algorithm>

#include "input/number_text.h"

namespace {

// Skips runs of '-' and returns the next piece of the date text.
size_t next_piece(const char* date, size_t n, size_t& at) {
  while (at < n && date[at] == '-') ++at;
  size_t start = at;
  while (at < n && date[at] != '-') ++at;
  return start;
}

// Positions `from` up to `to` of the line, as far as it reaches.
std::string_view columns(std::string_view line, size_t from, size_t to) {
  if (from >= line.size()) return {};
  return line.substr(from, std::min(to, line.size()) - from);
}

}  // namespace

// In a pass, only dates that the inline test in file_list.h cannot read
// come here.
EntryDate read_entry_date(const char* line, size_t n) {
  const char* text = line + kEntryDateStart;
  size_t length = n > kEntryDateStart ? n - kEntryDateStart : 0;
  if (length > kEntryDateLength) length = kEntryDateLength;
  int16_t parts[3] = {0, 0, 0};
  size_t at = 0;
  for (int16_t& part : parts) {
    size_t start = next_piece(text, length, at);
    part = read_int16(text + start, at - start);
  }
  return EntryDate{parts[0], parts[1], parts[2]};
}

int64_t entry_size(const char* line, size_t n) {
  int64_t size = 0;
  size_t end = std::min(n, kEntryDateStart);
  for (size_t i = kEntrySizeStart; i < end; ++i)
    if (line[i] >= '0' && line[i] <= '9') size = size * 10 + (line[i] - '0');
  return size;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

namespace {

// MM-DD-YY in digits, as nearly every date is, read eight bytes at once
// as read_entry_date reads it; false for any other text.
bool read_usual_date(std::string_view line, EntryDate& date) {
  using namespace entry_line_detail;
  if (line.size() < kEntryDescriptionStart) return false;
  uint64_t x;
  if (!usual_entry_digits(date_bytes(line.data()), x)) return false;
  const uint64_t pairs = date_pairs_of(x);
  date.month = static_cast<int16_t>((pairs >> kMonthShift) & 0xFF);
  date.day = static_cast<int16_t>((pairs >> kDayShift) & 0xFF);
  date.year = static_cast<int16_t>((pairs >> kYearShift) & 0xFF);
  return true;
}

}  // namespace

EntryParts split_entry_line(std::string_view line) {
  EntryParts p;
  p.name = trim_blanks(columns(line, kEntryNameStart, kEntrySizeStart));
  p.size = entry_size(line.data(), line.size());
  p.date = columns(line, kEntryDateStart, kEntryDescriptionStart);
  if (!read_usual_date(line, p.read_date))
    p.read_date = read_entry_date(line.data(), line.size());
  p.description =
      trim_blanks(columns(line, kEntryDescriptionStart, line.size()));
  return p;
}
