// The screen model works on (row, column) from the top-left corner. The
// terminal, when there is one, is offered a frame after enough changes and
// shows it when its rate allows; a pause or an exit flushes the rest.
#include "console/console.h"

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/terminal.h"

namespace {

// Changes between two looks at the clock: keeps the hot path off it.
constexpr unsigned kChangesPerClockLook = 32;

void present(Console& c) {
  console_settle(c);
  c.changes = 0;
  c.unsent = false;
  terminal_present(*c.terminal, c.model, c.bios, c.row, c.col);
}

// Out of line: the few changes that look at the clock keep its registers
// off the path of the others.
[[gnu::noinline]] void look_at_clock(Console& c) {
  c.changes = 0;
  if (terminal_frame_due(*c.terminal)) present(c);
}

void changed(Console& c) {
  ++c.generation;
  if (c.terminal == nullptr) return;
  c.unsent = true;
  // BIOS writing is paced the same: its frames show the cursor where the
  // text stands, and a cell a frame would slow a large run down.
  if (++c.changes >= kChangesPerClockLook) [[unlikely]]
    look_at_clock(c);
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

// Cells are stored a word at a time where a cell's two bytes lie in memory
// as a little-endian word's: each byte of the text spread to every other
// byte, the attribute between.
constexpr bool kCellsAsWords =
    std::endian::native == std::endian::little && sizeof(Cell) == 2;
constexpr uint64_t kEveryByte = 0x0101010101010101ull;
constexpr uint64_t kEveryCell = 0x0001000100010001ull;

// Four bytes as four cells of the attribute word `attrs`.
inline uint64_t four_cells(uint32_t four, uint64_t attrs) {
  uint64_t x = four;
  x = (x | x << 16) & 0x0000FFFF0000FFFFull;
  x = (x | x << 8) & 0x00FF00FF00FF00FFull;
  return x | attrs;
}

// Stores the bytes of `text` up to `n` or its first newline as cells of
// attribute `attr`; returns how many.
size_t store_cells(Cell* cell, const char* text, size_t n, uint8_t attr) {
  size_t i = 0;
  if constexpr (kCellsAsWords) {
    const uint64_t attrs = kEveryCell * (uint64_t{attr} << 8);
    for (; i + 8 <= n; i += 8) {
      uint64_t eight;
      std::memcpy(&eight, text + i, 8);
      const uint64_t x = eight ^ (kEveryByte * '\n');  // 0 where a newline
      if (((x - kEveryByte) & ~x & (kEveryByte << 7)) != 0) break;
      const uint64_t cells[2] = {
          four_cells(static_cast<uint32_t>(eight), attrs),
          four_cells(static_cast<uint32_t>(eight >> 32), attrs)};
      std::memcpy(static_cast<void*>(cell + i), cells, sizeof cells);
    }
    if (i + 4 <= n) {
      uint32_t four;
      std::memcpy(&four, text + i, 4);
      const uint32_t x = four ^ 0x0A0A0A0Au;
      if (((x - 0x01010101u) & ~x & 0x80808080u) == 0) {
        const uint64_t cells = four_cells(four, attrs);
        std::memcpy(static_cast<void*>(cell + i), &cells, sizeof cells);
        i += 4;
      }
    }
  }
  for (; i < n && text[i] != '\n'; ++i)
    cell[i] = Cell{static_cast<uint8_t>(text[i]), attr};
  return i;
}

// Stores n cells of `ch` in attribute `attr`.
void store_repeated(Cell* cell, char ch, size_t n, uint8_t attr) {
  size_t i = 0;
  if constexpr (kCellsAsWords) {
    const uint64_t four =
        kEveryCell * (static_cast<uint8_t>(ch) | uint64_t{attr} << 8);
    if (n >= 4) {
      for (; i + 4 <= n; i += 4)
        std::memcpy(static_cast<void*>(cell + i), &four, sizeof four);
      // The last cells with the four before them, stored again.
      std::memcpy(static_cast<void*>(cell + n - 4), &four, sizeof four);
      return;
    }
  }
  for (; i < n; ++i) cell[i] = Cell{static_cast<uint8_t>(ch), attr};
}

// One byte where the cursor stands, as a teletype: a newline goes to the
// next row, the last column wraps, the last row scrolls.
void put_byte(Console& c, char ch) {
  if (ch == '\n') {
    next_row(c);
    return;
  }
  if (c.col >= kScreenCols) next_row(c);
  if (on_screen(c.row, c.col))
    c.model.cells[c.row][c.col] = Cell{static_cast<uint8_t>(ch), c.attr};
  ++c.col;
}

// The cells from the cursor to its row's end, when the cursor is on the
// screen; else none.
size_t room_on_row(const Console& c) {
  if (c.row < 0 || c.row >= kScreenRows || c.col < 0 || c.col >= kScreenCols)
    return 0;
  return static_cast<size_t>(kScreenCols - c.col);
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
  console_settle(c);
  c.row = row.value;
  c.col = col.value;
}

void console_set_attr(Console& c, uint8_t attr) {
  console_settle(c);
  c.attr = attr;
}

void console_write(Console& c, const char* text, size_t n) {
  console_settle(c);
  // The run that stays on the cursor's row, stored straight into it: the
  // progress rows are written for every list.
  const size_t room = room_on_row(c);
  size_t i = 0;
  if (room > 0) {
    i = store_cells(&c.model.cells[c.row][c.col], text, n < room ? n : room,
                    c.attr);
    c.col += static_cast<int>(i);
  }
  for (; i < n; ++i) put_byte(c, text[i]);
  changed(c);
}

void console_write_repeated(Console& c, char ch, size_t n) {
  console_settle(c);
  const size_t room = ch == '\n' ? 0 : room_on_row(c);
  size_t i = n < room ? n : room;
  if (i > 0) {
    store_repeated(&c.model.cells[c.row][c.col], ch, i, c.attr);
    c.col += static_cast<int>(i);
  }
  for (; i < n; ++i) put_byte(c, ch);
  changed(c);
}

void console_hold(Console& c) {
  c.held = true;
  ++c.generation;
  if (c.terminal != nullptr) c.unsent = true;
}

void console_store(Console& c, Row row, Column col, const char* text,
                   size_t n) {
  if (!on_screen(row.value, col.value)) return;
  const size_t room = static_cast<size_t>(kScreenCols - col.value);
  Cell* cell = &c.model.cells[row.value][col.value];
  const size_t stored = store_cells(cell, text, n < room ? n : room, c.attr);
  // store_cells stops at a newline; the rest as they stand.
  for (size_t i = stored; i < n && i < room; ++i)
    cell[i] = Cell{static_cast<uint8_t>(text[i]), c.attr};
}

void console_store_repeated(Console& c, Row row, Column col, char ch,
                            size_t n) {
  if (!on_screen(row.value, col.value)) return;
  const size_t room = static_cast<size_t>(kScreenCols - col.value);
  store_repeated(&c.model.cells[row.value][col.value], ch, n < room ? n : room,
                 c.attr);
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
  console_settle(c);
  Cell fill{static_cast<uint8_t>(cell & 0xFF), static_cast<uint8_t>(cell >> 8)};
  for (int r = top; r <= bottom; ++r)
    for (int k = left; k <= right; ++k)
      if (on_screen(r, k)) c.model.cells[r][k] = fill;
  changed(c);
}

void console_draw_box(Console& c, int type, uint8_t attr, int top, int left,
                      int bottom, int right) {
  console_settle(c);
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
  console_settle(c);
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
