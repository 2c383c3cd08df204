// An area's window of new dates in a run with --since-last, and the marks
// it is made from: what the passes test an entry against.
#pragma once

#include <set>
#include <string>

#include "input/calendar.h"

// An entry's key: its name (positions 0 to 12, blanks trimmed), an LF,
// which no line holds, and its date as written (positions 24 to 31).
using EntryKeys = std::set<std::string, std::less<>>;
inline constexpr size_t kEntryKeyRoom = 13 + 1 + 8;

struct AreaMark {
  int year = 0;  // full year
  int month = 0;
  int day = 0;
  EntryKeys keys;
};

// The window of one area in a run.
struct AreaWindow {
  NewDateWindow dates;
  const EntryKeys* known = nullptr;  // entries that are not new
  bool since_mark = false;           // reaches back to the area's mark
  bool bounded = false;              // --days cut it short of the mark
  bool mark_ahead = false;  // the mark is after today: a first run's window
  const AreaMark* mark = nullptr;
};
