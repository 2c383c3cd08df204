// The shadow grid and its diff (tmux splits the same job between grid.c and
// tty.c's cell drawing). Every byte goes through the capability table into
// one buffer; moves and attributes that would change nothing are skipped.
#include "platform/terminal_grid.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"

namespace {

int shown_rows(const TerminalGrid& g) {
  return std::min(g.height, kScreenRows);
}
int shown_cols(const TerminalGrid& g) { return std::min(g.width, kScreenCols); }

void move_cursor(TerminalGrid& g, int row, int col) {
  if (g.cursor_row == row && g.cursor_col == col) return;
  caps_put_move(g.out, *g.caps, row, col);
  g.cursor_row = row;
  g.cursor_col = col;
}

void show_cursor(TerminalGrid& g, bool on) {
  if (g.cursor_shown == static_cast<int>(on)) return;
  caps_put(g.out, *g.caps, on ? kCnorm : kCivis);
  g.cursor_shown = on;
}

// Bright foreground is bold, on every terminal alike.
void set_attr(TerminalGrid& g, uint8_t attr) {
  if (g.attr == attr) return;
  const TermCaps& c = *g.caps;
  int was = g.attr;
  // Bold and blink go off only with everything else.
  if (was < 0 || ((was ^ attr) & 0x88) != 0) {
    caps_put(g.out, c, kSgr0);
    if ((attr & 0x08) != 0) caps_put(g.out, c, kBold);
    if ((attr & 0x80) != 0) caps_put(g.out, c, kBlink);
    was = -1;
  }
  if (c.colour) {
    if (was < 0 || ((was ^ attr) & 0x07) != 0)
      caps_put_colour(g.out, c, false, attr & 7);
    if (was < 0 || ((was ^ attr) & 0x70) != 0)
      caps_put_colour(g.out, c, true, (attr >> 4) & 7);
  }
  g.attr = attr;
}

void put_cell(TerminalGrid& g, int row, int col, Cell cell) {
  move_cursor(g, row, col);
  set_attr(g, cell.attr);
  g.out.append(g.glyph[cell.ch], g.glyph_length[cell.ch]);
  // In the last column the cursor waits to wrap; where it is depends on
  // the terminal.
  if (++g.cursor_col >= g.width) g.cursor_row = g.cursor_col = -1;
}

// Cleared cells take the current colours: the default ones are set first.
void clear_terminal(TerminalGrid& g, const ScreenModel& blank) {
  caps_put(g.out, *g.caps, kClear, g.height);
  g.shown = blank;
  g.shown_known = true;
  g.cursor_row = 0;
  g.cursor_col = 0;
}

}  // namespace

void grid_start(TerminalGrid& g, const TermCaps& caps, bool utf8) {
  g.caps = &caps;
  for (int b = 0; b < 256; ++b) {
    uint8_t byte = static_cast<uint8_t>(b);
    g.glyph[b] = utf8 ? cp437_to_utf8(byte) : cp437_to_ascii(byte);
    g.glyph_length[b] = static_cast<uint8_t>(std::strlen(g.glyph[b]));
  }
  g.out.reserve(16384);
}

void grid_clear(TerminalGrid& g, const ScreenModel& blank) {
  caps_put(g.out, *g.caps, kSgr0);
  g.attr = -1;
  bool clears = caps_has(*g.caps, kClear);
  if (clears)
    clear_terminal(g, blank);
  else
    // The next frame then writes every cell, the blank ones too.
    g.shown_known = false;
  g.model = blank;
  g.model_known = true;
  g.follows = clears;  // the cursor stands at the top-left corner
  g.follow_row = g.follow_col = 0;
}

void grid_ask(TerminalGrid& g, const ScreenModel& model, bool cursor_follows,
              int cursor_row, int cursor_col) {
  g.model = model;
  g.model_known = true;
  g.follows = cursor_follows;
  g.follow_row = cursor_row;
  g.follow_col = cursor_col;
  grid_send(g);
}

void grid_send(TerminalGrid& g) {
  if (!g.follows) show_cursor(g, false);
  int rows = shown_rows(g);
  int cols = shown_cols(g);
  size_t row_bytes = static_cast<size_t>(cols) * sizeof(Cell);
  for (int r = 0; r < rows; ++r) {
    const Cell* want = g.model.cells[r];
    Cell* have = g.shown.cells[r];
    if (g.shown_known && std::memcmp(want, have, row_bytes) == 0) continue;
    for (int k = 0; k < cols; ++k) {
      if (g.shown_known && want[k] == have[k]) continue;
      if (g.caps->corner_scrolls && r == g.height - 1 && k == g.width - 1)
        continue;
      put_cell(g, r, k, want[k]);
      have[k] = want[k];
    }
  }
  g.shown_known = true;
  if (g.follows) {
    move_cursor(g, std::clamp(g.follow_row, 0, rows - 1),
                std::clamp(g.follow_col, 0, cols - 1));
    show_cursor(g, true);
  }
}

void grid_forget(TerminalGrid& g, bool redraw) {
  g.attr = -1;
  g.cursor_shown = -1;
  g.cursor_row = g.cursor_col = -1;
  g.shown_known = false;
  if (!g.model_known || !redraw) return;
  caps_put(g.out, *g.caps, kSgr0);
  if (caps_has(*g.caps, kClear)) clear_terminal(g, ScreenModel{});
}

void grid_leave(TerminalGrid& g, int below_row) {
  caps_put(g.out, *g.caps, kSgr0);
  g.attr = -1;
  g.cursor_shown = -1;
  show_cursor(g, true);
  grid_put_below(g, g.out, below_row);
  g.cursor_row = g.cursor_col = -1;
}

void grid_put_below(const TerminalGrid& g, std::string& out, int row) {
  if (row < 0) return;
  caps_put_move(out, *g.caps, std::min(row, g.height - 1), 0);
  if (row >= g.height) caps_put(out, *g.caps, kInd);
}
