// The text screen the console operations draw on: 80 x 25 cells, each a
// CP437 byte and a DOS attribute byte (bits 0-3 foreground, 4-6 background,
// 7 blink). All coordinates are (row, column) from 0 at the top-left corner.
#pragma once

#include <cstdint>

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct ScreenModel {
  Cell cells[kScreenRows][kScreenCols];
};
