// Console operations on the screen model. The terminal, when there is one,
// shows the model; every operation here works the same without it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/screen_model.h"

struct Terminal;

// The two halves of a screen position, named at every call: console_move
// takes (row, column), the status screen's move_to (column, row).
struct Row {
  int value = 0;
};
struct Column {
  int value = 0;
};

struct Console {
  ScreenModel model;
  int row = 0;  // cursor; may lie outside the screen after console_move
  int col = 0;
  uint8_t attr = 0x07;
  bool open = false;
  bool bios = false;
  Terminal* terminal = nullptr;  // null: nothing is shown
  unsigned changes = 0;          // since the clock was last looked at
  bool unsent = false;           // the terminal lacks some change
  uint64_t generation = 0;       // grows whenever a cell may have changed
  // Cells an owner holds back, to be stored by `settle(settle_owner)`
  // before anything looks at the model or the cursor or writes to them:
  // each operation below that does so settles first, a frame included.
  bool held = false;
  void (*settle)(void* owner) = nullptr;
  void* settle_owner = nullptr;
};

// Stores what the owner holds back, now.
inline void console_settle(Console& c) {
  if (c.held) [[unlikely]] {
    c.held = false;
    c.settle(c.settle_owner);
  }
}
// The owner holds back a change: the terminal lacks it, and it counts as
// a change of the cells, but the clock is not looked at for it.
void console_hold(Console& c);
// For a settle: n bytes of `text` stored as cells of the current attribute
// from (row, col), where they fit on the row, and n copies of `ch` alike;
// the cursor stays, nothing counts as a change.
void console_store(Console& c, Row row, Column col, const char* text, size_t n);
void console_store_repeated(Console& c, Row row, Column col, char ch, size_t n);

void console_open(Console& c);
void console_close(Console& c);
void console_use_bios(Console& c);
void console_move(Console& c, Row row, Column col);
void console_set_attr(Console& c, uint8_t attr);
void console_printf(Console& c, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// console_printf without the formatting: n bytes as they stand.
void console_write(Console& c, const char* text, size_t n);
// n copies of `ch`, as console_write would write them.
void console_write_repeated(Console& c, char ch, size_t n);
void console_fill_box(Console& c, uint16_t cell, int top, int left, int bottom,
                      int right);
void console_draw_box(Console& c, int type, uint8_t attr, int top, int left,
                      int bottom, int right);
void clear_screen(Console& c);
// Sends what the terminal does not show yet, now (before a pause or an exit).
void console_flush(Console& c);
// Sends it when the frame rate allows, or now when `waiting_likely`: before
// the program may wait on a slow read, so that the screen does not stand
// still on an old picture.
void console_offer_frame(Console& c, bool waiting_likely);
