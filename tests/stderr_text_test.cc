/*
 * Tests two functions that turn raw bytes into text fit to show on a terminal: stderr_dos_text for
 * code page 437 bytes and stderr_clean_text for host bytes such as paths. Both take a flag that
 * says whether the locale is UTF-8, so inputs are run once with true and once with false. Tables
 * hold hand-picked inputs with their expected results, and loops over all 256 byte values catch
 * what the tables miss. The tests share no state and can run in any order.
 */
#include "platform/stderr_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DosCase {
  const char* label;
  std::string cp437;
  std::string utf8_locale;
  std::string other_locale;
};

// DOS control bytes have glyphs, so under UTF-8 0x1B shows as an arrow and 0x07 as a bullet, while
// elsewhere both become '?'. Without UTF-8 a letter falls back to its base letter (0x9A gives U),
// frame parts to + - | and a shade to #. Some literals are split because a hex escape takes every
// hex digit that follows: "\x9ABER" would swallow the B and the E.
TEST(StderrDosText, ShowsGlyphsUnderUtf8AndHidesControlsElsewhere) {
  const DosCase cases[] = {
      {"plain ASCII", "C:\\BBS\\FILES", "C:\\BBS\\FILES", "C:\\BBS\\FILES"},
      {"a U with umlaut",
       "C:\\\x9A"
       "BER",
       "C:\\ÜBER", "C:\\UBER"},
      {"an escape sequence that would retitle the terminal", "\x1b]0;pwned\x07",
       "←]0;pwned•", "?]0;pwned?"},
      {"CSI as one C1 byte",
       "\x9b"
       "2J",
       "¢2J", "?2J"},
      {"NUL, tab, CR, LF", std::string("a\0\t\r\nb", 6), "a ○♪◙b", "a????b"},
      {"the edges of the ranges", "\x1f\x20\x7e\x7f\x80\x9f\xa0\xff",
       "▼ ~⌂Çƒá ", "? ~?C?a "},
      {"the frame, a shade and a glyph with no letter",
       "\xda\xc4\xbf\xb3\xb0\xe1", "┌─┐│░ß", "+-+|#?"},
      {"empty", "", "", ""},
  };
  for (const DosCase& c : cases) {
    EXPECT_EQ(stderr_dos_text(c.cp437, true), c.utf8_locale) << c.label;
    EXPECT_EQ(stderr_dos_text(c.cp437, false), c.other_locale) << c.label;
  }
}

TEST(StderrDosText, NoByteLeavesAControlUnderEitherLocaleNorNonAsciiElsewhere) {
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    for (bool utf8 : {true, false}) {
      std::string shown = stderr_dos_text(one, utf8);
      // An empty result would skip the loop below and pass unchecked.
      ASSERT_FALSE(shown.empty()) << b;
      for (size_t i = 0; i < shown.size(); ++i) {
        // Where plain char is signed, bytes from 0x80 up would be negative and wrongly count as
        // below 0x20.
        auto c = static_cast<unsigned char>(shown[i]);
        EXPECT_FALSE(c < 0x20 || c == 0x7F) << b << " utf8 " << utf8;
        // Bytes from 0x80 up are expected here as parts of UTF-8 characters, so only the C1 pair
        // is refused. 0x9B becomes the cent sign, C2 A2, which passes because A2 is not below A0.
        if (utf8) {
          // A C1 control in UTF-8 is C2 80..C2 9F.
          EXPECT_FALSE(c == 0xC2 && i + 1 < shown.size() &&
                       static_cast<unsigned char>(shown[i + 1]) < 0xA0)
              << b;
        } else {
          EXPECT_LT(c, 0x80) << b;
        }
      }
    }
  }
}

// Every byte value on its own, in ranges: a lone byte from 0x80 up is no
// UTF-8 character and shows as '?', as it would in ASCII.
TEST(StderrCleanText, EveryByteOnItsOwn) {
  const struct {
    int low, high;
    const char* utf8;   // null: the byte itself
    const char* other;  // null: the byte itself
  } ranges[] = {
      {0x00, 0x1F, "?", "?"},
      {0x20, 0x7E, nullptr, nullptr},
      {0x7F, 0x7F, "?", "?"},
      {0x80, 0xFF, "?", "?"},
  };
  // The first byte value not yet covered: 0, 0x20, 0x7F, 0x80 and at last 0x100.
  int next = 0;
  for (const auto& r : ranges) {
    ASSERT_EQ(r.low, next);  // the ranges cover every byte once
    next = r.high + 1;
    for (int b = r.low; b <= r.high; ++b) {
      std::string one(1, static_cast<char>(b));
      EXPECT_EQ(stderr_clean_text(one, true), r.utf8 ? r.utf8 : one) << b;
      EXPECT_EQ(stderr_clean_text(one, false), r.other ? r.other : one) << b;
    }
  }
  // The check in the loop sees only gaps and overlaps between rows; this one notices a table that
  // stops short of 0xFF.
  EXPECT_EQ(next, 0x100);
}

TEST(StderrCleanText, KeepsValidUtf8AndMarksTheRest) {
  const struct {
    const char* label;
    // A std::string with an explicit length can carry the NUL of the C0 row, where a plain literal
    // would end.
    std::string host;
    std::string utf8;
    std::string other;
  } cases[] = {
      {"plain path", "/srv/dos/c/bbs/files.bbs", "/srv/dos/c/bbs/files.bbs",
       "/srv/dos/c/bbs/files.bbs"},
      {"UTF-8 letters of two, three and four bytes, one ? each elsewhere",
       "/M\xc3\x9cSIK/\xe2\x82\xac/\xf0\x9f\x98\x80",
       "/M\xc3\x9cSIK/\xe2\x82\xac/\xf0\x9f\x98\x80", "/M?SIK/?/?"},
      {"C0 bytes and DEL", std::string("/a\x1b[2J\0\n\x7f", 9), "/a?[2J???",
       "/a?[2J???"},
      {"C1 controls in UTF-8 are one ? each", "/x\xc2\x80y\xc2\x9b", "/x?y?",
       "/x?y?"},
      {"the one-byte CSI",
       "/M\x9b"
       "2J",
       "/M?2J", "/M?2J"},
      {"C2 A0 is no control", "/\xc2\xa0", "/\xc2\xa0", "/?"},
      {"a lone lead byte at the end", "/x\xc3", "/x?", "/x?"},
      {"a lead byte before a C0 byte", "/\xc2\x1b", "/??", "/??"},
      {"an overlong slash", "/\xc0\xaf", "/??", "/??"},
      {"a surrogate", "/\xed\xa0\x80", "/???", "/???"},
      {"past U+10FFFF", "/\xf4\x90\x80\x80", "/????", "/????"},
      {"a cut-short sequence", "/\xe2\x82x", "/??x", "/??x"},
      {"Latin-1 bytes", "/caf\xe9", "/caf?", "/caf?"},
      {"a right-to-left override",
       "/a\u202e"
       "gpj.exe",
       "/a?gpj.exe", "/a?gpj.exe"},
      {"empty", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stderr_clean_text(c.host, true), c.utf8) << c.label;
    EXPECT_EQ(stderr_clean_text(c.host, false), c.other) << c.label;
  }
}

// Under UTF-8 what a terminal would act on or not show is '?': format
// characters and the line and paragraph separators as the controls are;
// other characters, spaces included, are shown. Elsewhere every one is '?'.
TEST(StderrCleanText, HidesFormatCharactersAndSeparatorsUnderUtf8) {
  const struct {
    const char* label;
    std::string character;
    bool shown_under_utf8;
  } cases[] = {
      {"U+202E right-to-left override", "\u202e", false},
      {"U+202A left-to-right embedding", "\u202a", false},
      {"U+2066 left-to-right isolate", "\u2066", false},
      {"U+2069 pop directional isolate", "\u2069", false},
      {"U+200B zero width space", "\u200b", false},
      {"U+200D zero width joiner", "\u200d", false},
      {"U+200E left-to-right mark", "\u200e", false},
      {"U+FEFF byte-order mark", "\ufeff", false},
      {"U+00AD soft hyphen", "\u00ad", false},
      {"U+E0041 tag letter A", "\U000e0041", false},
      {"U+2028 line separator", "\u2028", false},
      {"U+2029 paragraph separator", "\u2029", false},
      {"U+0085 next line", "\u0085", false},
      {"U+00DC U with umlaut", "\u00dc", true},
      {"U+3000 ideographic space", "\u3000", true},
      {"U+2192 arrow", "\u2192", true},
      {"U+1F600 a face", "\U0001f600", true},
  };
  for (const auto& c : cases) {
    // The neighbours prove that just one '?' replaces the whole character, even the four bytes of
    // U+E0041, and that nothing beside it is lost.
    std::string text = "a" + c.character + "b";
    EXPECT_EQ(stderr_clean_text(text, true),
              c.shown_under_utf8 ? text : std::string("a?b"))
        << c.label;
    EXPECT_EQ(stderr_clean_text(text, false), "a?b") << c.label;
  }
}

}  // namespace
