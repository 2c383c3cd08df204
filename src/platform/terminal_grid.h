// The cell grid the terminal shows, beside the picture last asked for, and
// the bytes that take the one to the other: only the cells that differ,
// clipped to the terminal's size, gathered in one buffer for one write.
// Rows and columns count from 0 at the top-left corner, as in the screen
// model.
#pragma once

#include <cstdint>
#include <string>

#include "platform/screen_model.h"
#include "platform/terminal_caps.h"

struct TerminalGrid {
  const TermCaps* caps = nullptr;
  int height = 24;  // the terminal's size
  int width = 80;
  const char* glyph[256] = {};
  uint8_t glyph_length[256] = {};

  ScreenModel shown;
  bool shown_known = false;  // false: the next frame sends every cell
  // The last picture asked for, to draw again after a stop or a resize.
  ScreenModel model;
  bool model_known = false;
  bool follows = false;
  int follow_row = 0;
  int follow_col = 0;
  int cursor_row = -1;  // -1: not known
  int cursor_col = -1;
  int attr = -1;          // last sent; -1: the terminal's default
  int cursor_shown = -1;  // -1: not known
  std::string out;        // the bytes not written yet
};

// Glyphs in UTF-8 or in ASCII stand-ins; the terminal shows nothing known.
void grid_start(TerminalGrid& g, const TermCaps& caps, bool utf8);
// Clears the terminal; `blank` is then both shown and asked for.
void grid_clear(TerminalGrid& g, const ScreenModel& blank);
// Asks for `model`, the cursor shown at (cursor_row, cursor_col) when
// `cursor_follows`, else hidden; appends the bytes that show it.
void grid_ask(TerminalGrid& g, const ScreenModel& model, bool cursor_follows,
              int cursor_row, int cursor_col);
// Appends the bytes that show the picture last asked for.
void grid_send(TerminalGrid& g);
// After a stop or a resize: nothing of what the terminal shows is known.
// When `redraw` and a picture has been asked for, the terminal is cleared
// for it to be sent again whole.
void grid_forget(TerminalGrid& g, bool redraw);
// Attributes reset, cursor shown and, when `below_row` >= 0, at column 0 of
// that row; where the cursor stands is then unknown.
void grid_leave(TerminalGrid& g, int below_row);
// The cursor to column 0 of `row`, appended to `out`. A row below a short
// terminal's last one becomes a fresh line under the clipped picture, so
// that what the shell writes next does not land on it.
void grid_put_below(const TerminalGrid& g, std::string& out, int row);
