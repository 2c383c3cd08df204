/*
 * Tests the screen held in memory: 25 rows of 80 cells, each a character and an attribute, with a
 * cursor and a current attribute. Text goes in at the cursor, wraps at the right edge and scrolls
 * at the bottom, while boxes are drawn by coordinates and leave the cursor alone. Most tests start
 * from fresh and compare cells directly; the two exhaustive ones compare the whole model with an
 * expected one.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Reads characters only, not attributes, and does not check bounds: col + n must stay within the
// row.
std::string row_text(const Console& c, int row, int col, int n) {
  std::string s;
  for (int k = col; k < col + n; ++k)
    s += static_cast<char>(c.model.cells[row][k].ch);
  return s;
}

// Hands out a cleared screen, blanks in 0x07 with the cursor at the top left, so that cells a test
// did not write have a known value.
std::unique_ptr<Console> fresh() {
  auto c = std::make_unique<Console>();
  clear_screen(*c);
  return c;
}

TEST(Console, PrintfFormatsFromTheCursorInTheCurrentAttribute) {
  auto c = fresh();
  EXPECT_EQ(c->attr, 0x07);  // until set
  console_move(*c, Row{9}, Column{2});
  console_set_attr(*c, 0x17);
  console_printf(*c, "Lines : %i", 42);
  EXPECT_EQ(row_text(*c, 9, 2, 10), "Lines : 42");
  EXPECT_EQ(c->model.cells[9][2].attr, 0x17);
  // The text takes columns 2 to 11, so column 12 must still be the blank that clearing left.
  EXPECT_EQ(c->model.cells[9][12], (Cell{' ', 0x07}));
  EXPECT_EQ(c->row, 9);
  EXPECT_EQ(c->col, 12);
}

TEST(Console, WriteStoresEveryByteAsACellWithTheAttributeUpToItsRowsEnd) {
  // Texts of every length up to past the row's end, from every column
  // near it, with a newline or none and bytes from 0x80 up: each cell as
  // one byte at a time would store it, and nothing beside them.
  std::string text;
  // The values run from 0x41 to 0xFE, so no newline gets in by chance. Byte 9 is the first from
  // the upper half: 0x41 + 63 = 0x80.
  for (int i = 0; i < 90; ++i) text += static_cast<char>(0x41 + i * 7 % 190);
  for (size_t length = 0; length <= 20; ++length)
    for (int col : {0, 1, 3, 60, 71, 76, 79})
      for (int newline_at : {-1, 0, 1, 4, 5, 7, 8, 9, 12, 15, 19}) {
        std::string t = text.substr(0, length);
        // A newline position at or past the text's length leaves the text without one.
        if (newline_at >= 0 && static_cast<size_t>(newline_at) < length)
          t[static_cast<size_t>(newline_at)] = '\n';
        auto c = fresh();
        console_move(*c, Row{4}, Column{col});
        console_set_attr(*c, 0x9C);
        console_write(*c, t.data(), t.size());
        Console want;
        clear_screen(want);
        int row = 4, k = col;
        for (char ch : t) {
          if (ch == '\n') {
            ++row;
            k = 0;
            continue;
          }
          // The wrap waits for the next byte. Four bytes from column 76 leave the cursor at column
          // 80 of the same row, and a newline there moves down one row, not two.
          if (k == kScreenCols) {
            ++row;
            k = 0;
          }
          want.model.cells[row][k++] = Cell{static_cast<uint8_t>(ch), 0x9C};
        }
        // Compares the whole screen, so a stray write to any other cell fails too.
        ASSERT_TRUE(std::memcmp(&want.model, &c->model, sizeof want.model) == 0)
            << "length " << length << ", column " << col << ", newline at "
            << newline_at;
        EXPECT_EQ(c->row, row);
        EXPECT_EQ(c->col, k);
      }
}

TEST(Console, RepeatedWritesAsTheSameBytesWritten) {
  for (size_t length = 0; length <= 20; ++length)
    for (int col : {0, 1, 3, 60, 71, 76, 79})
      for (char ch : {' ', '\xB0', '\n'}) {
        auto c = fresh();
        auto want = fresh();
        for (Console* each : {c.get(), want.get()}) {
          // On the bottom row each newline scrolls once, and from column 79 the second printed
          // byte does. The scrolling must match that of the plain write, as must the generation
          // count below.
          console_move(*each, Row{24}, Column{col});  // past it, a scroll
          console_set_attr(*each, 0x1E);
        }
        console_write_repeated(*c, ch, length);
        const std::string text(length, ch);
        console_write(*want, text.data(), text.size());
        ASSERT_TRUE(std::memcmp(&want->model, &c->model, sizeof c->model) == 0)
            << "length " << length << ", column " << col << ", byte "
            << static_cast<int>(static_cast<uint8_t>(ch));
        EXPECT_EQ(c->row, want->row);
        EXPECT_EQ(c->col, want->col);
        EXPECT_EQ(c->generation, want->generation);
      }
}

// Columns 77 to 79 take "abc" and "de" opens the next row, so the following x lands in column 2.
TEST(Console, WrapsAfterTheLastColumnAndNewlineGoesToColumnZero) {
  auto c = fresh();
  console_move(*c, Row{3}, Column{77});
  console_printf(*c, "abcde");
  EXPECT_EQ(row_text(*c, 3, 77, 3), "abc");
  EXPECT_EQ(row_text(*c, 4, 0, 2), "de");
  console_printf(*c, "x\ny");
  EXPECT_EQ(c->model.cells[4][2].ch, 'x');
  EXPECT_EQ(c->model.cells[5][0].ch, 'y');
  EXPECT_EQ(c->row, 5);
  EXPECT_EQ(c->col, 1);
}

TEST(Console, ScrollsBelowTheLastRowWithABlankRowInTheCurrentAttribute) {
  auto c = fresh();
  console_move(*c, Row{0}, Column{0});
  console_printf(*c, "top");
  console_move(*c, Row{24}, Column{78});
  // The row that scrolls in takes this attribute and not the 0x07 of a cleared screen.
  console_set_attr(*c, 0x1E);
  console_printf(*c, "XYZ");
  // Z went past the last row: everything moved up one.
  EXPECT_EQ(row_text(*c, 23, 78, 2), "XY");
  EXPECT_EQ(c->model.cells[24][0], (Cell{'Z', 0x1E}));
  EXPECT_EQ(c->model.cells[24][1], (Cell{' ', 0x1E}));
  EXPECT_EQ(c->model.cells[24][79], (Cell{' ', 0x1E}));
  EXPECT_NE(row_text(*c, 0, 0, 3), "top");
  console_printf(*c, "\n");
  EXPECT_EQ(c->model.cells[24][0], (Cell{' ', 0x1E}));
  EXPECT_EQ(c->model.cells[23][0].ch, 'Z');
}

TEST(Console, FillBoxSetsEveryCellOfTheBoundsAndLeavesTheCursor) {
  auto c = fresh();
  console_move(*c, Row{5}, Column{5});
  // The high byte is the attribute and the low byte the character: 0x17FF fills with 0xFF in 0x17.
  // The bounds are top, left, bottom and right, all inclusive.
  console_fill_box(*c, 0x17FF, 1, 1, 11, 79);
  for (int r = 0; r < kScreenRows; ++r)
    for (int k = 0; k < kScreenCols; ++k) {
      bool inside = r >= 1 && r <= 11 && k >= 1 && k <= 79;
      EXPECT_EQ(c->model.cells[r][k],
                inside ? (Cell{0xFF, 0x17}) : (Cell{' ', 0x07}))
          << r << "," << k;
    }
  EXPECT_EQ(c->row, 5);
  EXPECT_EQ(c->col, 5);
}

TEST(Console, DrawBoxFramesWithTheSingleLineCharacters) {
  auto c = fresh();
  console_fill_box(*c, 0x17FF, 1, 1, 11, 79);
  // The frame takes the outermost cells of the same bounds in its own attribute; the interior
  // keeps the fill.
  console_draw_box(*c, 1, 0x07, 1, 1, 11, 79);
  EXPECT_EQ(c->model.cells[1][1], (Cell{0xDA, 0x07}));
  EXPECT_EQ(c->model.cells[1][79], (Cell{0xBF, 0x07}));
  EXPECT_EQ(c->model.cells[11][1], (Cell{0xC0, 0x07}));
  EXPECT_EQ(c->model.cells[11][79], (Cell{0xD9, 0x07}));
  for (int k = 2; k <= 78; ++k) {
    EXPECT_EQ(c->model.cells[1][k], (Cell{0xC4, 0x07})) << k;
    EXPECT_EQ(c->model.cells[11][k], (Cell{0xC4, 0x07})) << k;
  }
  for (int r = 2; r <= 10; ++r) {
    EXPECT_EQ(c->model.cells[r][1], (Cell{0xB3, 0x07})) << r;
    EXPECT_EQ(c->model.cells[r][79], (Cell{0xB3, 0x07})) << r;
    EXPECT_EQ(c->model.cells[r][40], (Cell{0xFF, 0x17})) << r;  // interior
  }
}

TEST(Console, ClearScreenBlanksAndHomesTheCursor) {
  auto c = fresh();
  console_move(*c, Row{7}, Column{7});
  // Clearing must blank in 0x07 even though another attribute is current.
  console_set_attr(*c, 0x17);
  console_printf(*c, "text");
  clear_screen(*c);
  for (int r = 0; r < kScreenRows; ++r)
    for (int k = 0; k < kScreenCols; ++k)
      ASSERT_EQ(c->model.cells[r][k], (Cell{' ', 0x07}));
  EXPECT_EQ(c->row, 0);
  EXPECT_EQ(c->col, 0);
}

TEST(Console, WritesOffTheScreenAreDroppedNotCrashes) {
  auto c = fresh();
  console_move(*c, Row{-3}, Column{-5});
  console_printf(*c, "abc");
  console_move(*c, Row{40}, Column{200});
  console_printf(*c, "abc");
  // The bounds reach past all four edges, and the part on the screen must still be filled, up to
  // both corners checked below.
  console_fill_box(*c, 0x1741, -10, -10, 100, 100);
  EXPECT_EQ(c->model.cells[0][0].ch, 'A');
  EXPECT_EQ(c->model.cells[24][79].ch, 'A');
}

// A second open or close must do no harm, and closing leaves the text in the cells.
TEST(Console, OpenAndCloseKeepTheScreen) {
  auto c = fresh();
  console_open(*c);
  console_open(*c);
  EXPECT_TRUE(c->open);
  console_printf(*c, "kept");
  console_close(*c);
  EXPECT_FALSE(c->open);
  EXPECT_EQ(row_text(*c, 0, 0, 4), "kept");
  console_close(*c);
}

}  // namespace
