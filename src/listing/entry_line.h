// The entry line of a file list, column by column: the file's name, its
// size, its date and its description, each at a fixed position (counted
// from 0). Any line with '-' at both dashes of the date is an entry line;
// every other line continues the entry above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

constexpr size_t kEntryNameStart = 0;
constexpr size_t kEntrySizeStart = 13;
constexpr size_t kEntryDateStart = 24;  // MM-DD-YY as a rule
constexpr size_t kEntryDateLength = 8;
constexpr size_t kEntryDescriptionStart = 32;
constexpr size_t kEntryFirstDash = 26;
constexpr size_t kEntrySecondDash = 29;
// Short of this, a line cannot hold both dashes.
constexpr size_t kEntryLineMinimum = kEntrySecondDash + 1;

static_assert(kEntryNameStart < kEntrySizeStart);
static_assert(kEntrySizeStart < kEntryDateStart);
static_assert(kEntryDateStart + kEntryDateLength == kEntryDescriptionStart);
static_assert(kEntryDateStart < kEntryFirstDash &&
              kEntrySecondDash < kEntryDescriptionStart);

namespace entry_line_detail {

// The date's eight positions as one number, byte i being position
// kEntryDateStart + i.
inline uint64_t date_bytes(const char* line) {
  uint64_t v;
  std::memcpy(&v, line + kEntryDateStart, kEntryDateLength);
  return v;
}

constexpr int kFirstDashByte = kEntryFirstDash - kEntryDateStart;
constexpr int kSecondDashByte = kEntrySecondDash - kEntryDateStart;
// '-' at both dashes: 0x00002D00002D0000.
constexpr uint64_t kDashes = uint64_t{'-'} << (8 * kFirstDashByte) |
                             uint64_t{'-'} << (8 * kSecondDashByte);
// The dashes' bytes: 0x0000FF0000FF0000.
constexpr uint64_t kDashBytes = uint64_t{0xFF} << (8 * kFirstDashByte) |
                                uint64_t{0xFF} << (8 * kSecondDashByte);

}  // namespace entry_line_detail

// Inline: both passes ask it of every line. From the description's start
// on, the dashes are tested in the word the date test reads, so that after
// this the date test knows them.
inline bool is_entry_line(const char* line, size_t n) {
  using namespace entry_line_detail;
  if (n >= kEntryDescriptionStart)
    return (date_bytes(line) & kDashBytes) == kDashes;
  return n >= kEntryLineMinimum && line[kEntryFirstDash] == '-' &&
         line[kEntrySecondDash] == '-';
}

// The date as kova.lst's rules read it: the date's positions split at runs
// of '-', each piece read as a number.
struct EntryDate {
  int16_t month = 0;
  int16_t day = 0;
  int16_t year = 0;
};
EntryDate read_entry_date(const char* line, size_t n);
// The digits among the size's positions, as a number; every other byte
// there is passed over.
int64_t entry_size(const char* line, size_t n);

// An entry line taken apart, the name and description without the blanks
// at either end.
struct EntryParts {
  std::string_view name;
  int64_t size = 0;       // as entry_size reads it
  std::string_view date;  // as written
  EntryDate read_date;    // as read_entry_date reads it
  std::string_view description;
};
EntryParts split_entry_line(std::string_view line);
// Without the blanks at either end.
std::string_view trim_blanks(std::string_view text);
