// The entry line's columns: the test that a line is an entry, its date,
// its size and its parts.
#include "listing/entry_line.h"

#include <gtest/gtest.h>

#include <string>

#include "input/calendar.h"
#include "test_util.h"

namespace {

// Checks how a file list's line is read by fixed columns, counted from 0: the name up to 12, the
// size from 13 to 23, the date from 24 and the description after it. Tables of lines go through
// the entry test, the date and size readers and the split into parts, including lines that end
// inside a column. A last test holds the split's own date reading against read_entry_date, which
// serves as the reference.
bool entry(const std::string& line) {
  return is_entry_line(line.data(), line.size());
}

TEST(IsEntryLine, NeedsDashesAt26And29AndThirtyCharacters) {
  // The date starts at 24, so the dashes of 03-05-94 fall on 26 and 29. The lines further down
  // spoil one dash at a time, so a test that looked at just one of them would fail.
  const std::string e = entry_line("GAMES.ZIP", "2048", "03-05-94", "A game");
  EXPECT_TRUE(entry(e));
  EXPECT_TRUE(entry(std::string(30, '-')));           // a ruler is one
  EXPECT_TRUE(entry(std::string(26, ' ') + "-  -"));  // exactly 30
  EXPECT_FALSE(entry(std::string(26, ' ') + "-  "));  // 29: too short
  EXPECT_TRUE(entry(std::string(26, ' ') + "-  -\n"));
  EXPECT_FALSE(entry(std::string(26, ' ') + "x  -"));
  EXPECT_FALSE(entry(std::string(26, ' ') + "-  x"));
  EXPECT_FALSE(entry("                                 continued\n"));
  EXPECT_FALSE(entry(""));
}

struct DateCase {
  const char* label;
  std::string date_field;  // what stands from position 24 on
  int month, day, year, doy;
};

// 7 March is day 31 + 28 + 7 = 66. The year is not handed to day_of_year, so 12-31 gives 365
// whatever the year, and a month of 99 adds nothing to its day.
TEST(ReadEntryDate, ReadsTheDateField) {
  const DateCase cases[] = {
      {"plain", "03-07-94 desc", 3, 7, 94, 66},
      {"dashes only", "--------", 0, 0, 0, 0},
      {"out of range", "99-99-99", 99, 99, 99, 99},
      {"signs", "+1-+2-+3", 1, 2, 3, 2},
      {"runs of dashes are one separator", "3--7--94", 3, 7, 94, 66},
      {"leading dash skipped", "-3-7-94x", 3, 7, 94, 66},
      {"at most 8 characters", "12-31-9999", 12, 31, 99, 365},
      {"blanks before digits", " 3- 7-94", 3, 7, 94, 66},
      {"line ends early", "1-2\n", 1, 2, 0, 2},
      {"nothing after 24", "", 0, 0, 0, 0},
      {"letters", "ab-cd-ef", 0, 0, 0, 0},
      {"NUL inside", std::string("3\0-7-94", 7), 3, 7, 94, 66},
  };
  for (const DateCase& c : cases) {
    std::string line = std::string(24, ' ') + c.date_field;
    EntryDate d = read_entry_date(line.data(), line.size());
    EXPECT_EQ(d.month, c.month) << c.label;
    EXPECT_EQ(d.day, c.day) << c.label;
    EXPECT_EQ(d.year, c.year) << c.label;
    EXPECT_EQ(day_of_year(d.month, d.day), c.doy) << c.label;
  }
}

// Non-digits are passed over, not taken as an end. In the last case nine blanks fill 13 to 21, so
// 1 and 2 stand on 22 and 23, and the 3 and 4 behind them are left out.
TEST(EntrySize, TakesTheDigitsOfPositions13To23) {
  const struct {
    std::string size_field;  // positions 13 on
    int64_t want;
  } cases[] = {
      {"       2048", 2048},
      {"  1,234,567", 1234567},
      {"  1.234.567", 1234567},
      {" 12 345 678", 12345678},
      {"99999999999", 99999999999},
      {"           ", 0},
      {"  abc      ", 0},
      {"123", 123},  // line ends early
      {"", 0},
      {"         1234", 12},  // digits past 23 do not count
  };
  for (const auto& c : cases) {
    std::string line = std::string(13, 'N') + c.size_field;
    EXPECT_EQ(entry_size(line.data(), line.size()), c.want) << c.size_field;
  }
}

// A name of 13 characters fills its column and must not run into the size. A line of 30 characters
// leaves six for the date, blanks included, and an empty description.
TEST(SplitEntryLine, TakesTheColumnsApartAsFarAsTheLineReaches) {
  const struct {
    std::string line;
    const char* name;
    int64_t size;
    const char* date;
    int month, day, year;
    const char* description;
  } cases[] = {
      {entry_line("GAMES.ZIP", "1,024", "03-05-94", "  A game  "), "GAMES.ZIP",
       1024, "03-05-94", 3, 5, 94, "A game"},
      {entry_line("ABCDEFGHIJKLM", "12 345", "12-31-99", "x"), "ABCDEFGHIJKLM",
       12345, "12-31-99", 12, 31, 99, "x"},
      {std::string(26, ' ') + "-  -", "", 0, "  -  -", 0, 0, 0, ""},
      {"  SHORT.ZIP", "SHORT.ZIP", 0, "", 0, 0, 0, ""},
      {"", "", 0, "", 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    EntryParts p = split_entry_line(c.line);
    EXPECT_EQ(p.name, c.name) << c.line;
    EXPECT_EQ(p.size, c.size) << c.line;
    EXPECT_EQ(p.date, c.date) << c.line;
    EXPECT_EQ(p.read_date.month, c.month) << c.line;
    EXPECT_EQ(p.read_date.day, c.day) << c.line;
    EXPECT_EQ(p.read_date.year, c.year) << c.line;
    EXPECT_EQ(p.description, c.description) << c.line;
  }
}

TEST(SplitEntryLine, ReadsEveryDateAsReadEntryDateDoes) {
  // The quick reading of MM-DD-YY against the definition, on digits and
  // the bytes just past them either way, dashes, signs and high bytes.
  const char kBytes[] = {'0', '1', '5', '9',    '/',    ':',    '-',
                         '+', ' ', 'a', '\x80', '\xB9', '\xFF', '\0'};
  // A fixed seed gives the same 20000 dates in every run, so a failure can be repeated.
  uint32_t seed = 28;
  for (int i = 0; i < 20000; ++i) {
    std::string date = "12-24-26";
    for (char& c : date) {
      seed = seed * 1664525 + 1013904223;
      // The top two bits are zero about one time in four, so around two of the eight characters
      // change per date. 0xB9 is the digit 9 with its high bit set, which a reading that drops
      // that bit would accept.
      if (seed >> 30 == 0) c = kBytes[(seed >> 8) % sizeof kBytes];
    }
    const std::string line = std::string(24, 'N') + date + " desc";
    const EntryDate want = read_entry_date(line.data(), line.size());
    const EntryDate got = split_entry_line(line).read_date;
    ASSERT_EQ(got.month, want.month) << date;
    ASSERT_EQ(got.day, want.day) << date;
    ASSERT_EQ(got.year, want.year) << date;
  }
}

}  // namespace
