// The --since-last state: its file read and written back, the window of an
// area from its mark, and the mark a run leaves.
#include "listing/since_last.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace {

// make_run_date takes the day first and the year as struct tm counts it, so 2026 goes in as 126;
// the month stays 1 to 12.
RunDate day(int year, int month, int d) {
  return make_run_date(d, month, year - 1900);
}

// A key is the name, a newline and the date just as the list writes it, not a converted date.
std::string key(const std::string& name, const std::string& date) {
  return name + "\n" + date;
}

TEST(SinceLastState, EveryByteOfAKeyComesBackAsItWas) {
  SinceLastState s;
  AreaMark& m = s.marks[3];
  m.year = 2026, m.month = 12, m.day = 20;
  // A byte above 0x7F, a control byte, a quote, a backslash and an empty name: what JSON has to
  // escape or a reader could lose.
  m.keys = {key("CAF\x82.ZIP", "12-20-26"), key("A\x01\"\\B", "12-21-26"),
            key("", "12-20-26")};
  s.marks[700].year = 1999, s.marks[700].month = 2, s.marks[700].day = 28;
  std::string text = render_since_last(s);
  EXPECT_EQ(text.back(), '\n');
  SinceLastState back;
  std::string error;
  ASSERT_TRUE(parse_since_last(text, back, error)) << error;
  ASSERT_EQ(back.marks.size(), 2u);
  EXPECT_EQ(back.marks[3].keys, m.keys);
  EXPECT_EQ(mark_date_text(back.marks[3]), "2026-12-20");
  EXPECT_EQ(mark_date_text(back.marks[700]), "1999-02-28");
  EXPECT_TRUE(back.marks[700].keys.empty());
  // Rendering what was read must give the same bytes, so that reading a state and writing it back
  // does not alter it.
  EXPECT_EQ(render_since_last(back), text);
}

TEST(SinceLastState, AFileThatIsNotKovasStateIsRefusedSayingWhy) {
  // A good beginning, so that each case built on it fails for its own fault alone.
  const std::string head =
      "{\"kind\":\"kova since-last state\",\"format_version\":1,";
  // The expected words need only occur somewhere in the error. Among the cases, 2026 is no leap
  // year, so 02-29 is no date, and the name of 14 characters is one longer than the 13 columns an
  // entry line has for it.
  struct Case {
    std::string text;
    const char* says;
  } cases[] = {
      {"", "not JSON"},
      {"C:\\BBS\r\nThe BBS\r\n", "not JSON"},
      {"{\"generator\":\"K.O.V.A v1.4\",\"format_version\":2,\"areas\":[]}",
       "no kova state"},
      {"{\"kind\":\"kova since-last state\",\"format_version\":2,\"areas\":[]}",
       "newer than this kova's"},
      {"{\"kind\":\"kova since-last state\",\"areas\":[]}",
       "no format version"},
      {head + "\"areas\":[]} x", "not JSON"},
      {head + "\"areas\":{}}", "no list of areas"},
      {head + "\"areas\":[],\"more\":1}", "unknown field \"more\""},
      {head + "\"areas\":[{\"number\":0,\"mark\":\"2026-12-20\",\"keys\":[]}]}",
       "area number"},
      {head + "\"areas\":[{\"number\":1,\"mark\":\"2026-02-29\",\"keys\":[]}]}",
       "not a date"},
      {head + "\"areas\":[{\"number\":1,\"mark\":\"20-12-2026\",\"keys\":[]}]}",
       "not a date"},
      {head + "\"areas\":[{\"number\":1,\"mark\":\"2026-12-20\",\"keys\":[]},"
              "{\"number\":1,\"mark\":\"2026-12-21\",\"keys\":[]}]}",
       "two marks"},
      {head + "\"areas\":[{\"number\":1,\"mark\":\"2026-12-20\",\"keys\":"
              "[{\"name\":\"ABCDEFGHIJKLMN\",\"date\":\"12-20-26\"}]}]}",
       "not one a file list can hold"},
      {head + "\"areas\":[{\"number\":1,\"mark\":\"2026-12-20\",\"keys\":"
              "[{\"name\":\"\xE2\x82\xAC\",\"date\":\"12-20-26\"}]}]}",
       "not one a file list can hold"},
      {head + "\"areas\":[{\"number\":1,\"mark\":\"2026-12-20\",\"keys\":"
              "[\"A.ZIP\"]}]}",
       "a key is not"},
  };
  for (const Case& c : cases) {
    SinceLastState s;
    s.marks[9];  // a failed read leaves what was there
    std::string error;
    EXPECT_FALSE(parse_since_last(c.text, s, error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
    // The case of two marks holds a good area 1 before the repeated one; had that been stored as
    // soon as it was read, this would be 2.
    EXPECT_EQ(s.marks.size(), 1u);
  }
}

TEST(SinceLastWindow,
     AnAreasWindowReachesBackToItsMarkAndNoFurtherThanTheBound) {
  AreaMark dec20;
  dec20.year = 2026, dec20.month = 12, dec20.day = 20;
  AreaMark dec30 = dec20;
  dec30.day = 30;
  AreaMark jan05;
  jan05.year = 2027, jan05.month = 1, jan05.day = 5;
  // Seven days back from here is 12-26, where the cases without a usable mark begin. A bound of -1
  // stands for no bound.
  const RunDate jan02 = day(2027, 1, 2);
  struct Case {
    const char* what;
    const AreaMark* mark;
    int bound;
    const char* first_day;
    // bounded is set only where the bound cuts the mark off: 3 days back is 12-30, later than the
    // mark of 12-20. With 7 days, 12-26 lies before the mark of 12-30 and the mark decides.
    bool since_mark, bounded, ahead;
  } cases[] = {
      {"no mark: the first run's 7 days", nullptr, -1, "2026-12-26", false,
       false, false},
      {"a mark: back to it across the year's end", &dec20, -1, "2026-12-20",
       true, false, false},
      {"a bound further back than the mark changes nothing", &dec30, 7,
       "2026-12-30", true, false, false},
      {"--days 3 bounds the catching up", &dec20, 3, "2026-12-30", true, true,
       false},
      {"a mark after today: a first run", &jan05, -1, "2026-12-26", false,
       false, true},
  };
  for (const Case& c : cases) {
    AreaWindow w = area_window(jan02, 7, c.bound, c.mark);
    EXPECT_EQ(window_first_date(w.dates), c.first_day) << c.what;
    EXPECT_EQ(w.since_mark, c.since_mark) << c.what;
    EXPECT_EQ(w.bounded, c.bounded) << c.what;
    EXPECT_EQ(w.mark_ahead, c.ahead) << c.what;
    // The known keys come only with a window that starts at the mark. For a mark after today they
    // are null although the mark exists, so entries listed before are listed again.
    EXPECT_EQ(w.known != nullptr, c.since_mark) << c.what;
  }
  // The calendar's rules: the mark's day is in, the day before is not.
  AreaWindow w = area_window(jan02, 7, -1, &dec30);
  EXPECT_TRUE(date_is_in(w.dates, 12, 30, 26));
  EXPECT_FALSE(date_is_in(w.dates, 12, 29, 26));
  EXPECT_TRUE(date_is_in(w.dates, 1, 2, 27));
}

TEST(SinceLastWindow, AnEntryIsKnownByItsNameAndItsDateAsWritten) {
  EntryKeys keys = {key("DISK22.ZIP", "12-20-26"), key("", "12-20-26")};
  // Name and date must match character for character, in the same case. Blanks before the name and
  // the description do not count, so an entry with a new text is still known.
  struct Case {
    std::string line;
    bool known;
  } cases[] = {
      {entry_line("DISK22.ZIP", "100", "12-20-26", "x"), true},
      {entry_line("  DISK22.ZIP", "100", "12-20-26", "other text"), true},
      {entry_line("DISK22.ZIP", "100", "12-21-26", "x"), false},
      {entry_line("DISK22.ZI", "100", "12-20-26", "x"), false},
      {entry_line("disk22.zip", "100", "12-20-26", "x"), false},
      {entry_line("", "100", "12-20-26", "x"), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(entry_is_known(keys, c.line.data(), c.line.size()), c.known)
        << c.line;
}

TEST(SinceLastMark, ARunsMarkKeepsTheKeysOfTodayAndLaterOnly) {
  AreaMark old;
  old.year = 2026, old.month = 12, old.day = 20;
  old.keys = {key("OLD.ZIP", "12-20-26"), key("TODAY.ZIP", "12-22-26"),
              key("AHEAD.ZIP", "01-15-27"), key("ODD.ZIP", "xx-yy-zz")};
  // The next window starts on 12-22 with that day included, so keys of that day or later are
  // needed to hold back repeats. Older ones and the unreadable date are dropped. "01-15-27" is
  // kept although it sorts before "12-22-26" as text: the year has to be compared first.
  AreaMark m = next_mark(day(2026, 12, 22), &old, {key("NEW.ZIP", "12-22-26")});
  EXPECT_EQ(mark_date_text(m), "2026-12-22");
  EXPECT_EQ(m.keys,
            (EntryKeys{key("AHEAD.ZIP", "01-15-27"), key("NEW.ZIP", "12-22-26"),
                       key("TODAY.ZIP", "12-22-26")}));
  EXPECT_EQ(next_mark(day(2026, 12, 22), nullptr, {}).keys.size(), 0u);
}

}  // namespace
