// The status box (its place and rows in status_box.h), with the banner, the
// scan progress and the problem reports. Positions in this file's interface
// are (column, row). With no terminal the box is kept in the model
// only, the reports go to standard error and nothing pauses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "product.h"

struct StatusScreen {
  Console* console = nullptr;
  bool headless = true;    // no terminal shows the box
  bool box_drawn = false;  // open_status_screen has run
  // The line count as last written, and the console's generation just
  // after: while nothing else has written, only changed digits are redrawn.
  char count_text[32] = {};
  size_t count_length = 0;
  int64_t count_value = 0;
  uint64_t count_generation = ~uint64_t{0};
  // What the hold_ functions hold back, from the message column: on each
  // row its wipe's blanks, and over them the text when there is one.
  struct Held {
    int message_wipe = 0;
    int reading_length = -1;  // of "Read " and the path; -1: none
    char reading[kScreenCols] = {'R', 'e', 'a', 'd', ' '};
    int detail_wipe = 0;
    bool count_held = false;
    int64_t count = 0;
    // Where the last of them left the cursor; a column of -1: after the
    // count.
    int cursor_row = 0;
    int cursor_col = 0;
  } held;
  // Problem lines kept for standard error until the screen is left.
  std::string untold;
};

void open_status_screen(StatusScreen& s, const std::string& output_switch);
void show_banner(StatusScreen& s, const char* version);
void move_to(StatusScreen& s, Column col, Row row);
void pause_seconds(StatusScreen& s, int16_t n);
// Spaces from column 2 of `row`: 65, 26 or 19 of them.
void wipe_row(StatusScreen& s, Row row, int width);

void show_reading(StatusScreen& s, Row row, std::string_view file_list_path);
void show_line_count(StatusScreen& s, Row row, int64_t lines);
// With a terminal, which looks at the model only for a frame, the rows
// that every list writes are held back until the model is looked at or
// written to otherwise (console_settle): the same cells as show_reading,
// show_line_count and wipe_row would store there, the cursor where they
// would leave it, at a cost of a few stores each. The reading and the
// count go on the message and the detail row; a wipe on either.
void hold_reading(StatusScreen& s, std::string_view file_list_path);
void hold_line_count(StatusScreen& s, int64_t lines);
void hold_wipe(StatusScreen& s, Row row, int width);

// "Can't open Files.lst in %s" on `row`.
void show_missing_file_list(StatusScreen& s, Row row,
                            std::string_view area_directory);

// The reason row for the errno of a failed open; null when there is none.
const char* open_failure_reason(int err);
// "Can't open %s" on row 8 and, when asked, the reason on row 9.
void show_open_error(StatusScreen& s, const std::string& path, bool with_reason,
                     int err);
// "Can't write %s" on row 8.
void show_write_error(StatusScreen& s, const std::string& path);

// A problem line for standard error: at once with no terminal, else kept
// until the screen is left, so that it neither lands in the box nor goes
// with it.
void tell_problem(StatusScreen& s, const std::string& line);
// A wait on another process, told as it starts: `line` ("kova: ...", LF
// ended) on standard error with no terminal, else its text in the box.
void tell_waiting(StatusScreen& s, const std::string& line);
// The kept lines, once the screen is left.
void tell_untold_problems(StatusScreen& s);

// The end of a run that failed: the box and its report stay on the screen,
// the terminal is left sane below it. Before the box, nothing is drawn and
// the terminal is only left sane.
void leave_box_standing(StatusScreen& s);
// The end of the area loop: the console closes, the screen is cleared.
void close_status_screen(StatusScreen& s);
