/*
 * Checks the two lookups that turn a CP437 byte into text, one giving a UTF-8 glyph and one a
 * single ASCII character. One test pins a sample of bytes to exact strings. The other two walk all
 * 256 values for properties a sample cannot show, such as distinct glyphs. UTF-8 results go
 * through a small decoder there, so glyphs are compared as code points.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The code points of a UTF-8 text; an empty result when it is not UTF-8.
std::u32string decode_utf8(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80             ? 0
                : (c & 0xE0) == 0xC0 ? 1
                : (c & 0xF0) == 0xE0 ? 2
                : (c & 0xF8) == 0xF0 ? 3
                                     : -1;
    // The last byte needed sits at i + extra, so a sequence cut off by the end of the text is
    // refused before the loop below could read past it.
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) return {};
    // Keeps the payload bits of the lead byte. For ▼, bytes E2 96 BC, extra is 2 and the mask 0x1F
    // leaves 2; the loop turns that into 0x96, then 0x25BC.
    char32_t cp = c & (0x7F >> extra);
    for (int k = 1; k <= extra; ++k) {
      unsigned char d =
          static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((d & 0xC0) != 0x80) return {};
      cp = cp << 6 | (d & 0x3F);
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

struct GlyphCase {
  uint8_t byte;
  const char* utf8;
  const char* ascii;
};

TEST(Cp437, ShowsTheGlyphsOfTheStatusBoxAndItsNeighbours) {
  const GlyphCase cases[] = {
      {0xDA, "┌", "+"}, {0xBF, "┐", "+"}, {0xC0, "└", "+"},   {0xD9, "┘", "+"},
      {0xB3, "│", "|"}, {0xC4, "─", "-"}, {0xBA, "║", "|"},   {0xCD, "═", "-"},
      {0xC5, "┼", "+"}, {0xCE, "╬", "+"}, {0xB0, "░", "#"},   {0xB1, "▒", "#"},
      {0xB2, "▓", "#"}, {0xDB, "█", "#"}, {0xFF, " ", " "},   {0x00, " ", " "},
      {0x20, " ", " "}, {0x41, "A", "A"}, {0x5C, "\\", "\\"}, {0x7E, "~", "~"},
      {0x01, "☺", "."}, {0x1F, "▼", "."}, {0x7F, "⌂", "."},   {0x80, "Ç", "?"},
      {0x9E, "₧", "?"}, {0xE1, "ß", "?"}, {0xFA, "·", "?"},   {0xFD, "²", "?"},
      {0xFE, "■", "#"},
  };
  for (const GlyphCase& c : cases) {
    EXPECT_STREQ(cp437_to_utf8(c.byte), c.utf8) << "byte " << int{c.byte};
    EXPECT_STREQ(cp437_to_ascii(c.byte), c.ascii) << "byte " << int{c.byte};
  }
}

// A slip in the table (a missing entry shifts the rest, a glyph typed twice)
// shows here for every byte, not just the ones named above.
TEST(Cp437, EveryByteIsOneGlyphAndNoTwoBytesShareOne) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    std::u32string cps = decode_utf8(cp437_to_utf8(static_cast<uint8_t>(b)));
    // Must stop the test on failure: the decoder returns an empty string for bad UTF-8, and cps[0]
    // is read next.
    ASSERT_EQ(cps.size(), 1u) << "byte " << b;
    if (b >= 0x20 && b <= 0x7E) {
      EXPECT_EQ(cps[0], char32_t(b)) << "byte " << b;
    }
    bool control = cps[0] < 0x20 || (cps[0] >= 0x7F && cps[0] < 0xA0);
    EXPECT_FALSE(control) << "byte " << b;
    if (b == 0x00 || b == 0xFF) continue;  // blanks like the space
    EXPECT_TRUE(seen.insert(cps[0]).second) << "byte " << b;
  }
  // Spot checks across the table keep a shifted block from passing.
  EXPECT_EQ(decode_utf8(cp437_to_utf8(0x10))[0], U'\u25BA');
  EXPECT_EQ(decode_utf8(cp437_to_utf8(0xA0))[0], U'\u00E1');
  EXPECT_EQ(decode_utf8(cp437_to_utf8(0xE0))[0], U'\u03B1');
  EXPECT_EQ(decode_utf8(cp437_to_utf8(0xF0))[0], U'\u2261');
}

TEST(Cp437, AsciiStandInsArePrintableAscii) {
  for (int b = 0; b < 256; ++b) {
    std::string s = cp437_to_ascii(static_cast<uint8_t>(b));
    ASSERT_EQ(s.size(), 1u) << "byte " << b;
    EXPECT_GE(s[0], ' ') << "byte " << b;
    EXPECT_LE(s[0], '~') << "byte " << b;
  }
}

}  // namespace
