// The pieces of text the forms share: download links and the feed's URLs,
// sizes as a person reads them, ANSI colour in descriptions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/ansi_colour.h"
#include "forms/form_atom.h"
#include "forms/human_size.h"
#include "forms/link_text.h"

namespace {

// Both kinds of slash are encoded, so a name stays one path segment below its area's number. "."
// and ".." have nothing to encode and would be resolved as path steps, so they get an empty link;
// "..." is an ordinary name.
TEST(Links, ANameIsPercentEncodedFromItsUtf8AndNeverLeavesItsArea) {
  struct Case {
    const char* name;
    const char* link;
  } cases[] = {
      {"DISK22.ZIP", "https://f.example/3/DISK22.ZIP"},
      {"A B&C.ZIP", "https://f.example/3/A%20B%26C.ZIP"},
      {"..\\..\\X", "https://f.example/3/..%5C..%5CX"},
      {"../X", "https://f.example/3/..%2FX"},
      {"100%.ZIP", "https://f.example/3/100%25.ZIP"},
      {"M\x9ASIK.ZIP", "https://f.example/3/M%C3%9CSIK.ZIP"},  // CP437 0x9A: Ü
      {"~a_b-c", "https://f.example/3/~a_b-c"},
      {"..", ""},
      {".", ""},
      {"", ""},
      {"...", "https://f.example/3/..."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(download_link("https://f.example/", 3, c.name), c.link) << c.name;
}

// The host comes back in lowercase without user or port, and a bracketed IPv6 address keeps its
// colons. A space or a quote gives no host, even when it stands in the path.
TEST(Links, TheSitesHostIsFoundOnlyInAnHttpUrl) {
  struct Case {
    const char* url;
    const char* host;
  } cases[] = {
      {"https://BBS.Example.org/files/", "bbs.example.org"},
      {"http://user@bbs.example.org:8080/x", "bbs.example.org"},
      {"https://[2001:db8::1]:443/", "[2001:db8::1]"},
      {"HTTPS://bbs.example.org", "bbs.example.org"},
      {"ftp://bbs.example.org/", ""},
      {"bbs.example.org/files", ""},
      {"https:///files", ""},
      {"https://bbs example.org/", ""},
      {"https://bbs.example.org/\"x", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(url_host(c.url), c.host) << c.url;
  // The slash between base and name is added only where the base has none.
  EXPECT_EQ(url_of_file("https://a.example/f", "kova feed.atom"),
            "https://a.example/f/kova%20feed.atom");
  EXPECT_EQ(url_of_file("https://a.example/f/", "k.html"),
            "https://a.example/f/k.html");
  EXPECT_EQ(atom_entry_id("bbs.example.org", "2026-12-20", 3, "A B.ZIP"),
            "tag:bbs.example.org,2026-12-20:3/A%20B.ZIP");
}

// Rounding can change the unit: 999499 stays 999 kB, but 999500 would round to 1000 kB and becomes
// 1.00 MB. QB is the last unit, so 1 << 120, about 1329228 QB, is still rounded to three digits
// and filled with zeros.
TEST(HumanSize, ThreeSignificantDigitsInDecimalUnitsRoundedHalfUp) {
  struct Case {
    WideCount bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {512, "512 B"},
      {999, "999 B"},
      {1000, "1.00 kB"},
      {1005, "1.01 kB"},
      {1004, "1.00 kB"},
      {88731, "88.7 kB"},
      {88750, "88.8 kB"},
      {999499, "999 kB"},
      {999500, "1.00 MB"},
      {2400000, "2.40 MB"},
      {117297782, "117 MB"},
      {static_cast<WideCount>(1) << 100, "1.27 QB"},
      {static_cast<WideCount>(1) << 120, "1330000 QB"},
  };
  for (const Case& c : cases) EXPECT_EQ(human_size(c.bytes), c.text) << c.text;
}

// One run of text with the style it is shown in; colour -1 means that no colour is set.
struct StyledRun {
  std::string text;
  int colour;
  bool bold;
  bool operator==(const StyledRun&) const = default;
};

// The style lives outside the loop because a colour code holds for later runs until another code
// changes it.
std::vector<StyledRun> runs_of(std::string_view text) {
  std::vector<StyledRun> runs;
  AnsiStyle style;
  std::string_view run;
  while (next_ansi_run(text, style, run))
    runs.push_back({std::string(run), shown_colour(style), style.bold});
  return runs;
}

// Bold lifts a basic colour by 8, so 1;33 shows 3 + 8 = 11, and 22 takes bold away and leaves
// green at 2. Bold alone sets no colour. A dropped escape still ends a run, which is why a, b, c
// and d come apart. A sequence cut off by the end of the text vanishes, while one broken by a
// control byte gives that byte back as text.
TEST(AnsiColour, ColourCodesStyleTheTextAndEveryOtherEscapeIsDropped) {
  struct Case {
    const char* text;
    std::vector<StyledRun> runs;
  } cases[] = {
      {"plain", {{"plain", -1, false}}},
      {"\x1B[1;33mYellow\x1B[0m end",
       {{"Yellow", 11, true}, {" end", -1, false}}},
      {"\x1B[31mred\x1B[mplain", {{"red", 1, false}, {"plain", -1, false}}},
      {"\x1B[94mbright\x1B[39m\x1B[1mbold",
       {{"bright", 12, false}, {"bold", -1, true}}},
      {"\x1B[1;32m\x1B[22mgreen", {{"green", 2, false}}},
      {"a\x1B[2Jb\x1B[10;5Hc\x1B[?25ld",
       {{"a", -1, false},
        {"b", -1, false},
        {"c", -1, false},
        {"d", -1, false}}},
      {"\x1B[41;37mkept\x1B[;m", {{"kept", 7, false}}},
      {"x\x1B"
       "cy\x1B",
       {{"x", -1, false}, {"y", -1, false}}},
      {"cut\x1B[1;3", {{"cut", -1, false}}},
      {"\x1B[1;3\x01z", {{"\x01z", -1, false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(runs_of(c.text), c.runs) << c.text;
  std::string bare;
  append_without_escapes(bare, "\x1B[1;33mYellow\x1B[0m \x1B[2Jart");
  EXPECT_EQ(bare, "Yellow art");
}

}  // namespace
