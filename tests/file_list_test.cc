#include "listing/file_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "listing/area_section.h"
#include "listing/listing_file.h"
#include "output/output_set.h"
#include "test_util.h"

namespace {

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
    EXPECT_EQ(
        entry_is_new(make_new_date_window(today, 10), line.data(), line.size()),
        c.want)
        << c.date;
  }
}

// The inline tests of an entry's date against the exact reading, on every
// MM-DD-YY of digits and, at each position, every byte value, for windows
// around the turns of the two-digit year.
TEST(EntryIsNew, InlineTestAgreesWithTheExactReading) {
  const struct {
    RunDate today;
    int16_t window;
  } windows[] = {{make_run_date(22, 12, 126), 7},
                 {make_run_date(1, 1, 169), 400},
                 {make_run_date(31, 12, 168), -3},
                 {make_run_date(1, 1, -1899), 32767}};
  for (const auto& w : windows) {
    const NewDateWindow window = make_new_date_window(w.today, w.window);
    std::string line = std::string(24, ' ') + "00-00-00 description\n";
    for (int m = 0; m < 100; ++m)
      for (int d = 0; d < 100; ++d)
        for (int y = 0; y < 100; ++y) {
          const int v[3] = {m, d, y};
          for (size_t k = 0; k < 3; ++k) {
            line[24 + 3 * k] = static_cast<char>('0' + v[k] / 10);
            line[25 + 3 * k] = static_cast<char>('0' + v[k] % 10);
          }
          const bool want =
              entry_is_new_exact(window, line.data(), line.size());
          ASSERT_EQ(entry_is_new(window, line.data(), line.size()), want)
              << line.substr(24, 8);
          ASSERT_EQ(is_new_entry_line(window, line.data(), line.size()), want)
              << line.substr(24, 8);
        }
    for (size_t at = 24; at < 32; ++at)
      for (int b = 0; b < 256; ++b)
        for (size_t n : {size_t{31}, size_t{32}, size_t{35}}) {
          std::string odd = std::string(24, ' ') + "12-21-26 x\n";
          odd[at] = static_cast<char>(b);
          const bool want = entry_is_new_exact(window, odd.data(), n);
          ASSERT_EQ(entry_is_new(window, odd.data(), n), want)
              << "byte " << b << " at " << at << ", " << n << " long";
          ASSERT_EQ(is_new_entry_line(window, odd.data(), n),
                    is_entry_line(odd.data(), n) && want)
              << "byte " << b << " at " << at << ", " << n << " long";
        }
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

// What the listing told its progress, for the fatal paths: their failures
// come back as the outcome, and the box must stay for them.
struct Told {
  int areas_done = 0;
};

Progress telling(Told& told) {
  Progress p;
  p.sink = &told;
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
    inputs.new_dates = make_new_date_window(inputs.run_date, 10);
    inputs.listing_path = dir / "kova.lst";
    progress = telling(told);
  }
  // kova.lst as the run makes it: the one output of a set, the listing's
  // writer over its descriptor.
  struct Listing {
    OutputSet set;
    ListingWriter writer;
  };
  Outcome open(Listing& l) {
    outputs_place(
        l.set, {output_request(OutputRole::kListing, "", inputs.listing_path)});
    if (Outcome opened = outputs_open(l.set); opened.failed()) return opened;
    l.writer.fd = output_handle(*l.set.outputs[0]).fd;
    shared.outputs = &l.set;
    shared.refuse_list = refuse_output_as_list;
    return {};
  }
  Outcome write(Listing& l, Progress& p) {
    ListingRun run{shared, l.writer, totals, p};
    return write_listing(inputs, areas, run);
  }
  // The grand totals, sent and prepared.
  Outcome finish(Listing& l) {
    ListingRun run{shared, l.writer, totals, progress};
    write_grand_totals(run);
    if (int err = listing_flush(l.writer))
      return failure_of(Failure::kUnwritten, inputs.listing_path, err);
    return outputs_prepare(l.set);
  }
  Outcome commit(Listing& l) {
    std::string report;
    return outputs_commit(l.set, report);
  }
  void add_area(const std::string& name, const std::string& list_bytes,
                uint16_t skip = 0) {
    std::string list = dir / ("list" + std::to_string(++lists));
    write_file(list, list_bytes);
    // Through the loader's own path: the record's text is the table's.
    const std::string record = area_record(name, "C:\\AREA", list, skip);
    append_area_records(areas,
                        reinterpret_cast<const unsigned char*>(record.data()),
                        record.size());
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
    Listing l;
    EXPECT_FALSE(open(l).failed());
    EXPECT_FALSE(write(l, progress).failed());
    EXPECT_FALSE(finish(l).failed());
    EXPECT_FALSE(commit(l).failed());
    return read_file(inputs.listing_path);
  }
  TempDir dir;
  int lists = 0;
  ListingInputs inputs;
  FileListShared shared;
  AreaTable areas;
  GrandTotals totals;
  Told told;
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
  EXPECT_EQ(told.areas_done, 1);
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

TEST_F(ListingOnADate, AScreenIsShownTheWholeCountOfAListWithNewsOnceABlock) {
  // Three read blocks of 64-byte lines, the first line new: each block
  // ends where a read does, so the count goes out there, before the read
  // that fetches. The scan stops at the news, as with no screen, and the
  // writing pass counts on: the screen is told what a scan of the whole
  // list would tell it, in the same order.
  std::string entry = entry_line("NEW.ZIP", "1", "03-07-94", "x");
  entry.resize(63, ' ');
  const size_t per_block = kReadBlockSize / 64;
  std::string list = entry + "\n";
  for (size_t i = 1; i < 3 * per_block; ++i)
    list += std::string(63, 'c') + "\n";
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "a screen" : "no screen");
    add_area("Long", list);  // the run leaves no area table
    std::vector<std::string> told_events;
    Progress p;
    p.sink = &told_events;
    if (shown)
      p.line_read = [](void* sink, int64_t lines) {
        static_cast<std::vector<std::string>*>(sink)->push_back(
            "count " + std::to_string(lines));
      };
    p.may_wait = [](void* sink, bool) {
      static_cast<std::vector<std::string>*>(sink)->push_back("wait");
    };
    p.list_done = [](void* sink) {
      static_cast<std::vector<std::string>*>(sink)->push_back("done");
    };
    totals = {};
    Listing l;
    ASSERT_FALSE(open(l).failed());
    ASSERT_FALSE(write(l, p).failed());
    const std::string n = std::to_string(per_block);
    const std::string n2 = std::to_string(2 * per_block);
    const std::string n3 = std::to_string(3 * per_block);
    const std::vector<std::string> want =
        shown ? std::vector<std::string>{"wait", "count " + n,
                                         "wait", "count " + n2,
                                         "wait", "count " + n3,
                                         "wait", "count " + n3,
                                         "done"}
              : std::vector<std::string>{"wait", "done"};
    EXPECT_EQ(told_events, want);
    EXPECT_EQ(totals.file_count, 1);
  }
}

TEST_F(ListingOnADate,
       AListChangedAtTheSecondOpeningShowsNoLessThanTheScanRead) {
  // The scan stopped at the news and left the count to the writing pass.
  // When that pass finds the list gone or shorter, the count still ends at
  // the reads the scan made (as a scan of the whole list would have shown
  // them, and more), and the showing ends before a problem is told; a list
  // grown meanwhile is counted on.
  const std::string news = entry_line("A.ZIP", "1", "03-07-94", "x\n");
  const std::string old_entry = entry_line("B.ZIP", "1", "03-07-90", "x\n");
  const struct {
    const char* what;
    std::string list;
    bool gone;
    std::string later;
    std::vector<std::string> want;
  } cases[] = {
      {"gone", news + "more\n", true, "", {"count 1", "done", "missing"}},
      {"emptied", news + "more\n", false, "", {"count 1", "done"}},
      {"shorter",
       old_entry + "more\n" + news + "more\n",
       false,
       news,
       {"count 1", "count 3", "done"}},
      {"grown",
       news,
       false,
       news + "a\nb\nc\n",
       {"count 4", "count 4", "done"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    areas = {};
    add_area("Changed", c.list);
    std::vector<std::string> events;
    Progress p;
    p.sink = &events;
    p.line_read = [](void* sink, int64_t lines) {
      static_cast<std::vector<std::string>*>(sink)->push_back(
          "count " + std::to_string(lines));
    };
    p.list_done = [](void* sink) {
      static_cast<std::vector<std::string>*>(sink)->push_back("done");
    };
    p.list_missing = [](void* sink, Pass which, const ListProblem&) {
      static_cast<std::vector<std::string>*>(sink)->push_back(
          which == Pass::kScan ? "missing at the scan" : "missing");
    };
    AreaPass pass;
    pass.window = inputs.new_dates;
    ListingWriter unused;
    ListingRun run{shared, unused, totals, p};
    ASSERT_FALSE(process_area(inputs, run, areas.records[0], pass, Pass::kScan)
                     .failed());
    EXPECT_TRUE(events.empty()) << events.front();
    if (c.gone)
      ASSERT_EQ(::unlink(pass.list_path.c_str()), 0);
    else
      write_file(pass.list_path, c.later);
    ASSERT_FALSE(process_area(inputs, run, areas.records[0], pass, Pass::kWrite)
                     .failed());
    EXPECT_EQ(events, c.want);
  }
}

TEST_F(ListingOnADate, FileListThatIsTheListingBeingWrittenEndsTheRun) {
  add_area("One", entry_line("A.ZIP", "1", "03-07-94", "x\n"));
  add_area("Self", "");
  // The second area's list reaches the new file through the process's own
  // descriptors, whatever its name turns out to be.
  Listing l;
  areas.records[1].file_list_path = "/proc/self/fd/X";
  ASSERT_FALSE(open(l).failed());
  const std::string through_fd = "/proc/self/fd/" + std::to_string(l.writer.fd);
  areas.records[1].file_list_path = through_fd;
  AreaPass pass;
  pass.current_area = 1;
  ListingRun run{shared, l.writer, totals, progress};
  Outcome o = process_area(inputs, run, areas.records[1], pass, Pass::kScan);
  ASSERT_EQ(o.failure, Failure::kRefused);
  EXPECT_EQ(o.report->note, "kova: the listing " + inputs.listing_path +
                                " is the file list of area 2\n");
  // From the area loop the failure comes back as it is, and the box stays
  // for it.
  EXPECT_EQ(write(l, progress).failure, Failure::kRefused);
  EXPECT_EQ(told.areas_done, 0);
}

TEST(ListingFlush, AWriteThatFailsGivesItsErrno) {
  FileHandle full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full.is_open());
  ListingWriter w;
  w.fd = full.fd;
  listing_put(w, "some bytes\n");
  EXPECT_EQ(listing_flush(w), ENOSPC);
  listing_put(w, "more\n");
  EXPECT_EQ(listing_flush(w), ENOSPC);  // the first failure is kept
}

TEST(ListingWriter, NumbersPastSixtyFourBitsArePrintedExactly) {
  TempDir dir;
  FileHandle file;
  ASSERT_EQ(open_truncating(dir / "n", file), 0);
  ListingWriter w;
  w.fd = file.fd;
  WideCount big = static_cast<WideCount>(99999999999) * 1000000000000;
  listing_put_number(w, big);
  listing_put(w, " ");
  listing_put_number(w, -big);
  listing_put(w, " ");
  listing_put_number(w, 0);
  ASSERT_EQ(listing_flush(w), 0);
  close_file(file);
  EXPECT_EQ(read_file(dir / "n"),
            "99999999999000000000000 -99999999999000000000000 0");
}

}  // namespace
