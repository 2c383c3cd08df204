/*
 * Checks that read_int16 skips leading blanks, takes one optional sign, stops at the first
 * non-digit and keeps the low 16 bits, so 99999999 leaves 57599, read as -7937.
 */
#include "input/number_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ReadInt16, ReadsAsAStringToIntegerConversion) {
  const struct {
    const char* text;
    int16_t want;
  } cases[] = {
      {"7", 7},          {" 7", 7},    {"\t\v\f 12x", 12},
      {"+9", 9},         {"009", 9},   {"-4", -4},
      {"-", 0},          {"abc", 0},   {"", 0},
      {"1 2", 1},        {"+-3", 0},   {"32767", 32767},
      {"32768", -32768}, {"65537", 1}, {"99999999", -7937},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_int16(c.text, std::strlen(c.text)), c.want) << c.text;
  }
}

}  // namespace
