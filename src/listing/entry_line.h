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

// The usual date, MM-DD-YY, eight bytes at once. Worked example: "03-07-94"
// is v = 0x34392D37302D3330 (byte 0 is the date's first position).
static_assert(kDashes == 0x00002D00002D0000 &&
              kDashBytes == 0x0000FF0000FF0000);
// Each byte's text as it stands in 00-00-00: what remains of a digit is
// its value, and of a dash 0.
constexpr uint64_t kUsualZeros = 0x30302D30302D3030;
// So that the dashes' bytes of v ^ kUsualZeros are 0 just where v has them.
static_assert((kUsualZeros & kDashBytes) == kDashes);
// Added to a byte: reaches 0x80 from 10 up (0x80 - 10) at a digit's place,
// from 1 up at a dash's. A byte from 0x80 up shows in its own top bit,
// whatever it carries.
constexpr uint64_t kPastNineOrDash = 0x76767F76767F7676;
constexpr uint64_t kTopBits = 0x8080808080808080;
// For MM-DD-YY, dashes and digits, each digit's value and the dashes as 0
// in `x`; false for any other text, which may still be an entry line's, for
// the dash test and the exact reading to decide. One test tells nearly
// every entry line from the rest.
inline bool usual_entry_digits(uint64_t v, uint64_t& x) {
  // The digits' values, the dashes as 0: 0x0409000700000300.
  x = v ^ kUsualZeros;
  // (x + kPastNineOrDash) | x is 0x7E7F7F7F767F7B76, no top bit.
  return (((x + kPastNineOrDash) | x) & kTopBits) == 0;
}

// Byte i becomes ten times digit i plus digit i + 1, never past 99, so no
// byte carries into the next: 0x285E094607001E03, whose bytes 0 and 3 are
// 3 and 7 (and byte 6 is 94).
inline uint64_t date_pairs_of(uint64_t x) { return x * 10 + (x >> 8); }
// Where month, day and year stand once each digit pair is one number.
constexpr int kMonthShift = 0, kDayShift = 24, kYearShift = 48;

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
