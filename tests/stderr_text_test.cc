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

TEST(StderrDosText, ShowsGlyphsUnderUtf8AndHidesControlsElsewhere) {
  const DosCase cases[] = {
      {"plain ASCII", "C:\\BBS\\FILES", "C:\\BBS\\FILES", "C:\\BBS\\FILES"},
      {"a U with umlaut",
       "C:\\\x9A"
       "BER",
       "C:\\ÜBER", "C:\\?BER"},
      {"an escape sequence that would retitle the terminal", "\x1b]0;pwned\x07",
       "←]0;pwned•", "?]0;pwned?"},
      {"CSI as one C1 byte",
       "\x9b"
       "2J",
       "¢2J", "?2J"},
      {"NUL, tab, CR, LF", std::string("a\0\t\r\nb", 6), "a ○♪◙b", "a????b"},
      {"the edges of the ranges", "\x1f\x20\x7e\x7f\x80\x9f\xa0\xff",
       "▼ ~⌂Çƒá ", "? ~???\xa0\xff"},
      {"empty", "", "", ""},
  };
  for (const DosCase& c : cases) {
    EXPECT_EQ(stderr_dos_text(c.cp437, true), c.utf8_locale) << c.label;
    EXPECT_EQ(stderr_dos_text(c.cp437, false), c.other_locale) << c.label;
  }
}

TEST(StderrDosText, NoByteLeavesAControlUnderEitherLocale) {
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    for (bool utf8 : {true, false}) {
      std::string shown = stderr_dos_text(one, utf8);
      ASSERT_FALSE(shown.empty()) << b;
      for (size_t i = 0; i < shown.size(); ++i) {
        auto c = static_cast<unsigned char>(shown[i]);
        EXPECT_FALSE(c < 0x20 || c == 0x7F) << b << " utf8 " << utf8;
        if (utf8) {
          // A C1 control in UTF-8 is C2 80..C2 9F.
          EXPECT_FALSE(c == 0xC2 && i + 1 < shown.size() &&
                       static_cast<unsigned char>(shown[i + 1]) < 0xA0)
              << b;
        } else {
          EXPECT_FALSE(c >= 0x80 && c < 0xA0) << b;
        }
      }
    }
  }
}

TEST(StderrHostText, KeepsTheBytesButTheControls) {
  const struct {
    const char* label;
    std::string host;
    std::string want;
  } cases[] = {
      {"plain path", "/srv/dos/c/bbs/files.bbs", "/srv/dos/c/bbs/files.bbs"},
      {"UTF-8 letters stay", "/srv/Übersicht/ß", "/srv/Übersicht/ß"},
      {"C0 bytes and DEL", std::string("/a\x1b[2J\0\n\x7f", 9), "/a?[2J???"},
      {"C1 controls in UTF-8 are one ? each", "/x\xc2\x80y\xc2\x9b", "/x?y?"},
      {"C2 A0 is no control", "/\xc2\xa0", "/\xc2\xa0"},
      {"a lone C2 at the end", "/x\xc2", "/x\xc2"},
      {"C2 before a C0 byte", "/\xc2\x1b", "/\xc2?"},
      {"bytes that are not UTF-8 pass", "/\x9b\xff\xe9", "/\x9b\xff\xe9"},
      {"empty", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(stderr_host_text(c.host), c.want) << c.label;
}

}  // namespace
