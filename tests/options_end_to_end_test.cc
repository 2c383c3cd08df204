// The options on the real binary: good and bad values, what each changes
// in the listing, and that a bad one stops the run before anything is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plain_board.h"
#include "test_util.h"

namespace {

// Three areas: today's entry and one 10 days old in each.
void three_areas(PlainBoard& b) {
  // Areas are added in the order 1, 2, 3, and section_of counts on that when it asks for section
  // n. The names, sizes and dates here must stay in step with the ones it builds.
  for (int n = 1; n <= 3; ++n) {
    std::string a = std::to_string(n);
    b.area("Area " + a,
           crlf(entry_line("NEW" + a + ".ZIP", "100", list_date(0), "new\n") +
                entry_line("TEN" + a + ".ZIP", "10", list_date(10), "ten\n")));
  }
}

// Builds the section expected for area n of three_areas. With the ten-day entry it holds 2 files
// and 100 + 10 = 110 bytes; without it, 1 file and 100 bytes.
std::string section_of(int n, bool with_ten_days) {
  std::string a = std::to_string(n);
  std::string lines =
      entry_line("NEW" + a + ".ZIP", "100", list_date(0), "new\n");
  if (with_ten_days)
    lines += entry_line("TEN" + a + ".ZIP", "10", list_date(10), "ten\n");
  return expected_section(n, "Area " + a, lines, with_ten_days ? 2 : 1,
                          with_ten_days ? 110 : 100);
}

TEST(OptionsEndToEnd, BadOptionsStopTheRunBeforeAnythingIsRead) {
  TempDir dir;
  // Each error is the text between "kova: " and the hint about --help. The \x9b literal is split
  // before the 1 because a hex escape takes in all the hex digits that follow it.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--dayz", "k.cfg"}, "unrecognized option '--dayz'"},
      {{"k.cfg", "--days"}, "option '--days' requires an argument"},
      {{"--days=7x", "k.cfg"},
       "invalid argument '7x' for '--days': a number of days from 0 to 32767"},
      {{"--only=", "k.cfg"},
       "invalid argument '' for '--only': area numbers and ranges, as in "
       "1-20,33,300-310"},
      {{"--version=2"}, "option '--version' doesn't allow an argument"},
      // What was typed is host text: no control byte of it reaches the
      // terminal through standard error.
      {{"--\x1b[2J", "k.cfg"}, "unrecognized option '--?[2J'"},
      {{"--days=\x9b"
        "1",
        "k.cfg"},
       "invalid argument '?1' for '--days': a number of days from 0 to 32767"},
  };
  // k.cfg is not made in the temporary directory, so a run that went on past its options would
  // have a missing configuration to complain about.
  for (const auto& c : cases) {
    RunResult r = run_kova(c.args, in_dir(dir.path));
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_EQ(r.out, "") << c.error;  // not even "Can't open Config File"
    EXPECT_EQ(r.err,
              std::string("kova: ") + c.error + "\nTry 'kova --help'.\n");
    EXPECT_FALSE(file_exists(dir / "kova.lst"));
  }
}

TEST(OptionsEndToEnd, DaysOnlyAndExcludeChooseWhatIsListed) {
  // The --days 10 row shows that the window takes in its last day: an entry exactly 10 days old is
  // listed, giving 3 * 110 = 330 bytes. Repeated --only options add up, and an exclusion wins over
  // them, so 1 and 3 less 3 leaves area 1. Choosing no area, or areas the board lacks, is no
  // error: the listing is then a header and zero totals.
  const struct {
    std::vector<std::string> args;
    const char* exclusions;  // configuration lines 6 on
    std::string sections;
    long files;
    long bytes;
  } cases[] = {
      {{},
       "",
       section_of(1, false) + section_of(2, false) + section_of(3, false),
       3,
       300},
      {{"--days", "10"},
       "",
       section_of(1, true) + section_of(2, true) + section_of(3, true),
       6,
       330},
      {{"--days=0", "--only", "2-3"},
       "",
       section_of(2, false) + section_of(3, false),
       2,
       200},
      {{"--only=1", "--only=3", "--exclude=3"},
       "",
       section_of(1, false),
       1,
       100},
      {{"--exclude", "1-2,3"}, "", "", 0, 0},
      // The configuration's exclusions stand.
      {{"--only", "1-3"},
       "2\r\n",
       section_of(1, false) + section_of(3, false),
       2,
       200},
      {{"--only", "40-50"}, "", "", 0, 0},
  };
  for (const auto& c : cases) {
    PlainBoard b;
    write_file(
        b.dir / "kova.cfg",
        std::string("C:\\BBS\r\nTest BBS\r\nx\r\n7\r\nx\r\n") + c.exclusions);
    three_areas(b);
    RunResult r = b.run_with(c.args);
    std::string label = c.args.empty() ? "none" : c.args[0];
    EXPECT_EQ(r.status, 0) << label;
    EXPECT_EQ(r.err, "") << label;
    EXPECT_EQ(b.listing(), expected_header() + c.sections +
                               expected_totals(c.files, c.bytes))
        << label;
  }
}

// With POSIXLY_CORRECT set, the usual getopt stops at the first argument that is no option. Here
// --only and --days come after two such arguments and must still count.
TEST(OptionsEndToEnd, OptionsAfterTheArgumentsWorkWhateverPosixlyCorrectSays) {
  PlainBoard b;
  three_areas(b);
  RunOptions o;
  o.cwd = b.out;
  o.env["KOVA_DRIVE_C"] = b.drive_c;
  o.env["POSIXLY_CORRECT"] = "1";
  // The run is started directly, not through run_with, so that the test fixes the order of the
  // arguments and the environment itself.
  RunResult r =
      run_kova({b.dir / "kova.cfg", "/b", "--only=2", "--days", "10"}, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(b.listing(),
            expected_header() + section_of(2, true) + expected_totals(2, 110));
}

TEST(OptionsEndToEnd, TheShiftWarningSaysTheWindowComesFromDays) {
  PlainBoard b;
  // Line 1 runs over its limit: line 4 is read one place late.
  write_file(b.dir / "kova.cfg",
             "C:\\BBS\\A_LONG_BBS_DIRECTORY\r\nTest BBS\r\nx\r\n7\r\nx\r\n");
  RunResult r = b.run_with({"--days", "3"});
  EXPECT_NE(r.err.find("read one place late; the window comes from --days\n"),
            std::string::npos)
      << r.err;
}

}  // namespace
