#include "listing/file_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "listing/area_section.h"
#include "listing/listing_file.h"
#include "test_util.h"

namespace {

bool entry(const std::string& line) {
  return is_entry_line(line.data(), line.size());
}

TEST(IsEntryLine, NeedsDashesAt26And29AndThirtyCharacters) {
  const std::string e = entry_line("GAMES.ZIP", "2048", "03-05-94", "A game");
  EXPECT_TRUE(entry(e));
  EXPECT_TRUE(entry(std::string(30, '-')));           // a ruler is one
  EXPECT_TRUE(entry(std::string(26, ' ') + "-  -"));  // exactly 30
  EXPECT_FALSE(entry(std::string(26, ' ') + "-  "));  // 29: too short
  EXPECT_TRUE(entry(std::string(26, ' ') + "-  -\n"));
  EXPECT_FALSE(entry(std::string(26, ' ') + "x  -"));
  EXPECT_FALSE(entry(std::string(26, ' ') + "-  x"));
  EXPECT_FALSE(entry("                                 continued\n"));
  EXPECT_FALSE(entry(""));
}

struct DateCase {
  const char* label;
  std::string date_field;  // what stands from position 24 on
  int month, day, year, doy;
};

TEST(ReadEntryDate, ReadsTheDateField) {
  const DateCase cases[] = {
      {"plain", "03-07-94 desc", 3, 7, 94, 66},
      {"dashes only", "--------", 0, 0, 0, 0},
      {"out of range", "99-99-99", 99, 99, 99, 99},
      {"signs", "+1-+2-+3", 1, 2, 3, 2},
      {"runs of dashes are one separator", "3--7--94", 3, 7, 94, 66},
      {"leading dash skipped", "-3-7-94x", 3, 7, 94, 66},
      {"at most 8 characters", "12-31-9999", 12, 31, 99, 365},
      {"blanks before digits", " 3- 7-94", 3, 7, 94, 66},
      {"line ends early", "1-2\n", 1, 2, 0, 2},
      {"nothing after 24", "", 0, 0, 0, 0},
      {"letters", "ab-cd-ef", 0, 0, 0, 0},
      {"NUL inside", std::string("3\0-7-94", 7), 3, 7, 94, 66},
  };
  for (const DateCase& c : cases) {
    std::string line = std::string(24, ' ') + c.date_field;
    EntryDate d = read_entry_date(line.data(), line.size());
    EXPECT_EQ(d.month, c.month) << c.label;
    EXPECT_EQ(d.day, c.day) << c.label;
    EXPECT_EQ(d.year, c.year) << c.label;
    EXPECT_EQ(day_of_year(d.month, d.day), c.doy) << c.label;
  }
}

TEST(EntryIsNew, AnswersTheWindowTest) {
  const RunDate today = make_run_date(5, 1, 94);
  const struct {
    const char* date;
    bool want;
  } cases[] = {{"12-28-93", true},  {"12-28-90", false}, {"12-20-93", false},
               {"01-02-94", true},  {"06-30-94", true},  {"--------", false},
               {"13-01-94", false}, {"00-05-94", false}};
  for (const auto& c : cases) {
    std::string line = entry_line("F.ZIP", "1", c.date, "x");
    EXPECT_EQ(entry_is_new(today, 10, line.data(), line.size()), c.want)
        << c.date;
  }
}

TEST(EntrySize, TakesTheDigitsOfPositions13To23) {
  const struct {
    std::string size_field;  // positions 13 on
    int64_t want;
  } cases[] = {
      {"       2048", 2048},
      {"  1,234,567", 1234567},
      {"  1.234.567", 1234567},
      {" 12 345 678", 12345678},
      {"99999999999", 99999999999},
      {"           ", 0},
      {"  abc      ", 0},
      {"123", 123},  // line ends early
      {"", 0},
      {"         1234", 12},  // digits past 23 do not count
  };
  for (const auto& c : cases) {
    std::string line = std::string(13, 'N') + c.size_field;
    EXPECT_EQ(entry_size(line.data(), line.size()), c.want) << c.size_field;
  }
}

TEST(CentringSpaces, CentresOnSeventyNineColumns) {
  EXPECT_EQ(centring_spaces(0), 39);
  EXPECT_EQ(centring_spaces(9), 35);
  EXPECT_EQ(centring_spaces(40), 19);
  EXPECT_EQ(centring_spaces(78), 0);
  EXPECT_EQ(centring_spaces(79), 0);
  EXPECT_EQ(centring_spaces(200), 0);
}

// What the listing told its progress, for the fatal paths.
struct Told {
  int unopened = 0;
  int unwritten = 0;
  int areas_done = 0;
  bool with_reason = false;
  int error = 0;
  std::string path;
};

Progress telling(Told& told) {
  Progress p;
  p.sink = &told;
  p.listing_unopened = [](void* sink, const std::string& path, bool with_reason,
                          int error) {
    Told& t = *static_cast<Told*>(sink);
    ++t.unopened;
    t.path = path;
    t.with_reason = with_reason;
    t.error = error;
  };
  p.listing_unwritten = [](void* sink, const std::string& path, int error) {
    Told& t = *static_cast<Told*>(sink);
    ++t.unwritten;
    t.path = path;
    t.error = error;
  };
  p.areas_done = [](void* sink) { ++static_cast<Told*>(sink)->areas_done; };
  return p;
}

// The whole listing for one board, on an explicit date, with nothing shown.
class ListingOnADate : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv("KOVA_DRIVE_C");
    inputs.run_date = make_run_date(7, 3, 94);
    inputs.config.window_days = 10;
    inputs.listing_path = dir / "kova.lst";
  }
  void add_area(const std::string& name, const std::string& list_bytes,
                uint16_t skip = 0) {
    std::string list = dir / ("list" + std::to_string(++lists));
    write_file(list, list_bytes);
    AreaRecord r;
    r.area_name = name;
    r.area_directory = "C:\\AREA";
    r.file_list_path = list;
    r.skip_flag = skip;
    areas.records.push_back(r);
  }
  // A section as written on March 7, 1994.
  static std::string dated_section(int n, const std::string& name,
                                   const std::string& copied, long files,
                                   long bytes) {
    std::string section = expected_section(n, name, copied, files, bytes);
    size_t at = section.find("Current Date : ") + 15;
    section.replace(at, section.find(' ', at) - at, "3/7/94");
    return section;
  }
  std::string listing() {
    EXPECT_EQ(write_listing(inputs, areas, shared, totals, progress),
              Outcome::kDone);
    EXPECT_EQ(write_grand_totals(inputs, totals, progress), Outcome::kDone);
    return read_file(inputs.listing_path);
  }
  TempDir dir;
  int lists = 0;
  ListingInputs inputs;
  FileListShared shared;
  AreaTable areas;
  GrandTotals totals;
  Progress progress;
};

TEST_F(ListingOnADate, WorkedExampleOfTheThirdArea) {
  const std::string e = entry_line("UTIL.ZIP", "2048", "03-05-94", "A tool\n");
  const std::string cont =
      "                                 more about it\n"
      "                                 and more\n";
  add_area("Games", entry_line("OLD.ZIP", "5", "01-01-94", "old\n"));
  add_area("Comms", entry_line("OLD.ZIP", "5", "01-01-93", "old\n"));
  add_area("Utilities", "header line\n" + e + cont +
                            entry_line("OLD.ZIP", "9", "02-01-94", "old\n") +
                            "   old continuation\n");
  EXPECT_EQ(listing(), expected_header() +
                           dated_section(3, "Utilities", e + cont, 1, 2048) +
                           expected_totals(1, 2048));
  EXPECT_EQ(totals.file_count, 1);
  EXPECT_TRUE(areas.records.empty());  // released after the loop
}

TEST_F(ListingOnADate, CopiesNewEntriesAndSkipsRepeatsOfTheLastWrittenLine) {
  const std::string e = entry_line("A.ZIP", "100", "03-06-94", "new\n");
  const std::string f = entry_line("F.ZIP", "20", "03-07-94", "new\n");
  const std::string old = entry_line("B.ZIP", "1", "01-01-90", "old\n");
  const struct {
    const char* label;
    std::string list;
    std::string copied;
    long files, bytes;
  } cases[] = {
      {"same entry twice in a row", e + e, e, 2, 200},
      {"two blank continuation lines", e + "\n\n" + f, e + "\n" + f, 2, 120},
      {"repeat after lines not copied", e + old + "  o\n" + e, e, 2, 200},
      {"blank then entry again", e + "\n" + old + e, e + "\n" + e, 2, 200},
      {"lines before the first entry", "title\n\n" + f, f, 1, 20},
      {"old entry's lines stay out", f + "  f1\n" + old + "  o1\n  o2\n",
       f + "  f1\n", 1, 20},
  };
  for (const auto& c : cases) {
    TempDir d;
    areas = AreaTable();
    totals = GrandTotals();
    inputs.listing_path = d / "kova.lst";
    add_area("Area", c.list);
    EXPECT_EQ(listing(),
              expected_header() +
                  dated_section(1, "Area", c.copied, c.files, c.bytes) +
                  expected_totals(c.files, c.bytes))
        << c.label;
  }
}

TEST_F(ListingOnADate, LongLinesComeInPiecesThatJoinUpAgain) {
  std::string desc(150, 'd');
  const std::string e = entry_line("LONG.ZIP", "7", "03-07-94", desc) + "\n";
  // The second piece has '-' at 26 and 29 of its own: an entry of its own,
  // with no date, so it is not new and ends the copying.
  std::string tricky = entry_line("T.ZIP", "3", "03-07-94", "") +
                       std::string(47, 'x') + std::string(26, 'y') + "-yy-" +
                       "z\n";
  add_area("Long", e + tricky);
  std::string out = listing();
  EXPECT_NE(out.find(crlf(e)), std::string::npos);
  EXPECT_NE(out.find(tricky.substr(0, 80)), std::string::npos);
  EXPECT_EQ(out.find(crlf(tricky.substr(80))), std::string::npos);
  EXPECT_NE(out.find("Total files in this area : 2\r\n"), std::string::npos);
}

TEST_F(ListingOnADate, LastLineWithoutLineEndIsEndedByTheTrailer) {
  const std::string e = entry_line("A.ZIP", "1", "03-07-94", "x") + "\n";
  add_area("NoEnd", e + "   last words");
  std::string out = listing();
  EXPECT_NE(out.find("   last words\r\n\r\nTotal files in this area : 1"),
            std::string::npos);
}

TEST_F(ListingOnADate, NoNewEntriesGivesHeaderAndZeroTotals) {
  add_area("Old", entry_line("A.ZIP", "1", "01-01-90", "x\n"));
  add_area("Skipped", entry_line("A.ZIP", "1", "03-07-94", "x\n"), 1);
  add_area("Empty", "");
  EXPECT_EQ(listing(), expected_header() + expected_totals(0, 0));
}

TEST_F(ListingOnADate, ExcludedAreasAreNotVisited) {
  add_area("One", entry_line("A.ZIP", "1", "03-07-94", "x\n"));
  add_area("Two", entry_line("B.ZIP", "2", "03-07-94", "x\n"));
  inputs.config.excluded[1] = true;
  std::string out = listing();
  EXPECT_EQ(out.find("AREA : 1 "), std::string::npos);
  EXPECT_NE(out.find("AREA : 2 "), std::string::npos);
  EXPECT_NE(out.find(expected_totals(1, 2)), std::string::npos);
}

TEST_F(ListingOnADate, AreasPast255AreNeverExcluded) {
  for (int i = 1; i <= 257; ++i)
    add_area("A" + std::to_string(i),
             i >= 255 ? entry_line("A.ZIP", "1", "03-07-94", "x\n") : "");
  inputs.config.excluded[255] = true;
  std::string out = listing();
  EXPECT_EQ(out.find("AREA : 255 "), std::string::npos);
  EXPECT_NE(out.find("AREA : 256 "), std::string::npos);
  EXPECT_NE(out.find("AREA : 257 "), std::string::npos);
}

TEST_F(ListingOnADate, ScanPassFindsTheNewEntryAndCountsEveryLine) {
  add_area("One", entry_line("A.ZIP", "1", "03-07-94", "x\n") + "more\n");
  {
    ListingWriter w;  // the scan pass wants the listing to exist
    ASSERT_EQ(open_truncating(inputs.listing_path, w.file), 0);
    ASSERT_EQ(listing_finish(w), 0);
  }
  AreaPass pass;
  EXPECT_EQ(process_area(inputs, areas.records[0], pass, shared, totals,
                         progress, Pass::kScan),
            Outcome::kDone);
  EXPECT_TRUE(pass.area_has_new);
  EXPECT_EQ(progress.lines, 2);
}

TEST_F(ListingOnADate, ListingThatCannotBeCreatedIsAFailureWithItsReason) {
  add_area("One", entry_line("A.ZIP", "1", "03-07-94", "x\n"));
  inputs.listing_path = dir / "missing/kova.lst";
  Told told;
  Progress p = telling(told);
  EXPECT_EQ(write_listing(inputs, areas, shared, totals, p), Outcome::kFailed);
  EXPECT_EQ(told.unopened, 1);
  EXPECT_TRUE(told.with_reason);
  EXPECT_EQ(told.error, ENOENT);
  EXPECT_EQ(told.path, inputs.listing_path);
  EXPECT_EQ(told.areas_done, 0);  // the box stays for the report
}

TEST_F(ListingOnADate, ListingThatGoesBeforeTheGrandTotalsIsAFailure) {
  add_area("One", entry_line("A.ZIP", "1", "03-07-94", "x\n"));
  Told told;
  Progress p = telling(told);
  ASSERT_EQ(write_listing(inputs, areas, shared, totals, p), Outcome::kDone);
  EXPECT_EQ(told.areas_done, 1);
  // The directory goes: the appending open fails.
  std::string gone = dir / "gone";
  make_dirs(gone);
  inputs.listing_path = gone + "/kova.lst";
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  EXPECT_EQ(write_grand_totals(inputs, totals, p), Outcome::kFailed);
  EXPECT_EQ(told.unopened, 1);
  EXPECT_TRUE(told.with_reason);
}

TEST(FinishOrReport, AWriteThatFailsIsToldAndIsAFailure) {
  ListingWriter w;
  w.file = FileHandle(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(w.file.is_open());
  listing_put(w, "some bytes\n");
  Told told;
  Progress p = telling(told);
  EXPECT_EQ(finish_or_report(w, "/x/kova.lst", p), Outcome::kFailed);
  EXPECT_EQ(told.unwritten, 1);
  EXPECT_EQ(told.error, ENOSPC);
  EXPECT_EQ(told.path, "/x/kova.lst");
}

}  // namespace
