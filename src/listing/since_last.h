// --since-last: a mark for each area, kept in a small JSON file between
// runs. An area's mark is the run date of the last run that committed every
// output with that area read, and the keys (name and date as written) of
// the entries dated that day or later that were listed by then. In a run
// with marks, an area's window reaches back to its mark, that day included,
// and an entry its keys name is not new: an entry of the boundary day is
// listed once, and a skipped or failed night loses nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "input/calendar.h"
#include "listing/area_window.h"

// The format this kova writes; a state of a later one is refused.
inline constexpr int kStateFormatVersion = 1;
// What "kind" holds, so that another JSON file is not taken for a state.
inline constexpr char kStateKind[] = "kova since-last state";

struct SinceLastState {
  std::map<long, AreaMark> marks;  // by area number
};

// Reads a state file's text into `state`. False, with `error` saying what
// is wrong in a few words, when it is not kova's state.
bool parse_since_last(std::string_view text, SinceLastState& state,
                      std::string& error);
// The state file's text, LF-ended; areas and keys in order.
std::string render_since_last(const SinceLastState& state);

// `first_run_days`: the window of an area with no mark; `bound`: the most
// days a window may reach back, or -1 for no bound.
AreaWindow area_window(const RunDate& today, int16_t first_run_days, int bound,
                       const AreaMark* mark);
// The first day a window takes in, as YYYY-MM-DD, counted by the calendar's
// 365-day years (a key may stand on no calendar date).
std::string window_first_date(const NewDateWindow& window);
// YYYY-MM-DD of a mark.
std::string mark_date_text(const AreaMark& mark);

// The key of an entry line, built in `room`.
std::string_view entry_key(const char* line, size_t n,
                           char (&room)[kEntryKeyRoom]);
inline bool entry_is_known(const EntryKeys& keys, const char* line, size_t n) {
  char room[kEntryKeyRoom];
  return keys.find(entry_key(line, n, room)) != keys.end();
}

// The mark an area gets from a run on `today` that read it: `listed`, the
// keys of entries dated today or later that it listed, with those of the
// old mark that are still today or later.
AreaMark next_mark(const RunDate& today, const AreaMark* old, EntryKeys listed);
