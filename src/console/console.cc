// The screen model works on (row, column) from the top-left corner. The
// terminal, when there is one, is offered a frame after enough changes and
// shows it when its rate allows; a pause or an exit flushes the rest.
#include "console/console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/terminal.h"

namespace {

// Changes between two looks at the clock: keeps the hot path off it.
constexpr unsigned kChangesPerClockLook = 32;

void present(Console& c) {
  c.changes = 0;
  c.unsent = false;
  terminal_present(*c.terminal, c.model, c.bios, c.row, c.col);
}

void changed(Console& c) {
  ++c.generation;
  if (c.terminal == nullptr) return;
  c.unsent = true;
  // BIOS writing is paced the same: its frames show the cursor where the
  // text stands, and a cell a frame would slow a large run down.
  if (++c.changes < kChangesPerClockLook) return;
  c.changes = 0;
  if (terminal_frame_due(*c.terminal)) present(c);
}

bool on_screen(int row, int col) {
  return row >= 0 && row < kScreenRows && col >= 0 && col < kScreenCols;
}

void scroll_up(Console& c) {
  for (int r = 1; r < kScreenRows; ++r)
    for (int k = 0; k < kScreenCols; ++k)
      c.model.cells[r - 1][k] = c.model.cells[r][k];
  for (int k = 0; k < kScreenCols; ++k)
    c.model.cells[kScreenRows - 1][k] = Cell{' ', c.attr};
}

void next_row(Console& c) {
  c.col = 0;
  if (++c.row >= kScreenRows) {
    scroll_up(c);
    c.row = kScreenRows - 1;
  }
}

}  // namespace

void console_open(Console& c) {
  if (c.open) return;
  c.open = true;
}

void console_close(Console& c) {
  if (!c.open) return;
  c.open = false;
  console_flush(c);
}

void console_use_bios(Console& c) { c.bios = true; }

void console_move(Console& c, Row row, Column col) {
  c.row = row.value;
  c.col = col.value;
}

void console_set_attr(Console& c, uint8_t attr) { c.attr = attr; }

void console_write(Console& c, const char* text, size_t n) {
  size_t i = 0;
  if (c.row >= 0 && c.row < kScreenRows && c.col >= 0 && c.col < kScreenCols) {
    // The run that stays on the cursor's row, stored straight into it: the
    // progress rows are written after every line of every list.
    size_t room = static_cast<size_t>(kScreenCols - c.col);
    size_t fast = n < room ? n : room;
    Cell* cell = &c.model.cells[c.row][c.col];
    for (; i < fast && text[i] != '\n'; ++i)
      cell[i] = Cell{static_cast<uint8_t>(text[i]), c.attr};
    c.col += static_cast<int>(i);
  }
  for (; i < n; ++i) {
    char ch = text[i];
    if (ch == '\n') {
      next_row(c);
      continue;
    }
    if (c.col >= kScreenCols) next_row(c);
    if (on_screen(c.row, c.col))
      c.model.cells[c.row][c.col] = Cell{static_cast<uint8_t>(ch), c.attr};
    ++c.col;
  }
  changed(c);
}

void console_printf(Console& c, const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof small) {
    console_write(c, small, static_cast<size_t>(n));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  console_write(c, big.data(), static_cast<size_t>(n));
}

void console_fill_box(Console& c, uint16_t cell, int top, int left, int bottom,
                      int right) {
  Cell fill{static_cast<uint8_t>(cell & 0xFF), static_cast<uint8_t>(cell >> 8)};
  for (int r = top; r <= bottom; ++r)
    for (int k = left; k <= right; ++k)
      if (on_screen(r, k)) c.model.cells[r][k] = fill;
  changed(c);
}

void console_draw_box(Console& c, int type, uint8_t attr, int top, int left,
                      int bottom, int right) {
  if (type != 1) return;  // the single-line frame is the only one there is
  auto put = [&](int r, int k, uint8_t ch) {
    if (on_screen(r, k)) c.model.cells[r][k] = Cell{ch, attr};
  };
  for (int k = left + 1; k < right; ++k) {
    put(top, k, 0xC4);
    put(bottom, k, 0xC4);
  }
  for (int r = top + 1; r < bottom; ++r) {
    put(r, left, 0xB3);
    put(r, right, 0xB3);
  }
  put(top, left, 0xDA);
  put(top, right, 0xBF);
  put(bottom, left, 0xC0);
  put(bottom, right, 0xD9);
  changed(c);
}

void clear_screen(Console& c) {
  for (auto& row : c.model.cells)
    for (auto& cell : row) cell = Cell{' ', 0x07};
  c.row = 0;
  c.col = 0;
  ++c.generation;
  if (c.terminal != nullptr) terminal_clear(*c.terminal, c.model);
}

void console_flush(Console& c) {
  if (c.terminal != nullptr) present(c);
}

void console_offer_frame(Console& c, bool waiting_likely) {
  if (c.terminal != nullptr && c.unsent &&
      (waiting_likely || terminal_frame_due(*c.terminal)))
    present(c);
}
