// The real terminal, through terminfo. It shows a ScreenModel: only the cells
// that differ from what it last sent, clipped to the terminal's size. Three
// files do it: terminal_caps (the capability table), terminal_grid (the
// cells shown and their diff into bytes) and terminal.cc (the tty: its
// size, modes and keys, the writes, every way out).
#pragma once

#include <cstdint>

#include "platform/screen_model.h"

struct TerminalState;

struct Terminal {
  bool usable = false;  // standard output is a terminal that terminfo knows
  TerminalState* state = nullptr;
};

// Looks at standard output and TERM; leaves `usable` false when nothing may
// be drawn. Installs the exit and signal handlers that leave the terminal
// sane, the cursor at column 0 of `exit_row`, and those that draw the
// picture again after a stop or a resize. Call once.
void terminal_setup(Terminal& t, int exit_row);
// When standard input is the same terminal and kova is in its foreground,
// sets its input modes for the rest of the run (no echo, no line editing);
// every way out puts them back. After the configuration is read, which may
// be typed on that terminal and ended with Ctrl-D.
void terminal_take_keys(Terminal& t);
// Clears the terminal; what it shows is then `blank`, cursor top-left.
void terminal_clear(Terminal& t, const ScreenModel& blank);
// Sends the cells of `model` that the terminal does not show yet. When
// `cursor_follows`, the terminal cursor is shown at (cursor_row, cursor_col),
// else it is hidden.
void terminal_present(Terminal& t, const ScreenModel& model,
                      bool cursor_follows, int cursor_row, int cursor_col);
// True at most about 30 times a second: time to offer another frame.
bool terminal_frame_due(Terminal& t);
// Draws the last picture again, whole, if a stop or a resize spoilt it.
// Sending a frame does the same by itself.
void terminal_attend(Terminal& t);
// Waits up to `seconds` on the monotonic clock, the picture kept alive.
// A key pressed on the terminal (when its input modes are kova's) ends the
// wait early and is read; keys typed before the wait do not count.
void terminal_pause(Terminal& t, int seconds);
// Attributes reset, cursor shown, input modes as found. When `below_row` >= 0
// the cursor goes to column 0 of that row first. Nothing is drawn after it.
// Safe to call more than once.
void terminal_restore(Terminal& t, int below_row);
// For signal handlers (async-signal-safe): attributes reset, cursor shown on
// the exit row, input modes as found. Gives up instead of
// blocking on a terminal that takes no output.
void terminal_leave_sane();
