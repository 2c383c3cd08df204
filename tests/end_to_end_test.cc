// The real binary on small boards built in a temporary directory, with no
// terminal: standard output and error go to files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "product.h"
#include "test_util.h"

namespace {

// Runs kova as a child process and compares its exit status, its output and kova.lst with expected
// text. Most tests build a Board, whose constructor lays down a configuration, an empty area table
// and the directories; config() and area() then rewrite those files, and run() starts the program
// with drive C mapped into the temporary directory. The files must be complete before run(), and
// listing() reads the result after it. Tests of the command line and of broken setups call
// run_kova directly with their own directory and environment.
const std::string kUsageWithError =
    std::string("\r\nK.O.V.A ") + kMakersNotice +
    "\r\nVelmor New Files lister\r\nVersion - v1.4\r\n\r\nError !!\r\n\r\n"
    "Usage : KOVA <cfg_file> {/b}\r\n\xC4\xC4\xC4\xC4\xC4\xC4\xC4\r\n\r\n"
    "        Ex: KOVA c:\\velmor\\kova.cfg\r\n\r\n"
    "        /b is optional and to use only you want BIOS output.\r\n";

// A board: drive C at <dir>/c, the BBS at C:\BBS, the run in <dir>/out.
struct Board {
  // Members are initialized in the order they stand here, and the two paths below are made from
  // dir, so dir has to come first.
  TempDir dir;
  std::string drive_c = dir / "c";
  std::string out = dir / "out";
  std::string farea;
  // Number of the last area that area() added. Records appended to farea by hand leave it behind,
  // so set it before the next call of area().
  int areas = 0;

  // Leaves a board that can be run as it is. The directories have mixed case while the
  // configuration says C:\BBS, so a run also has to find names without regard to case.
  Board() {
    make_dirs(drive_c + "/Bbs/MWork");
    make_dirs(out);
    config("7\n", "");
    write_file(drive_c + "/Bbs/MWork/farea.dat", "");  // a board, no areas
  }
  // The window is the fourth line and the excluded area numbers start at the sixth; the x lines
  // hold places. The arguments bring their own line ends: config("7\n", "4\n") gives a window of 7
  // days and leaves out area 4.
  void config(const std::string& window_line, const std::string& exclusions) {
    write_file(dir / "kova.cfg", "C:\\BBS\r\nTest BBS\r\nx\r\n" +
                                     crlf(window_line) + "x\r\n" +
                                     crlf(exclusions));
  }
  // Area n's list is C:\BBS\AREAn\FILES.BBS in its record; host_list is
  // where it lies under C:\Bbs, in any case, or empty for a missing list.
  void area(const std::string& name, const std::string& host_list,
            const std::string& list_bytes, uint16_t skip = 0) {
    ++areas;
    std::string dos = "C:\\BBS\\AREA" + std::to_string(areas) + "\\FILES.BBS";
    if (!host_list.empty()) {
      std::string path = drive_c + "/Bbs/" + host_list;
      make_dirs(path.substr(0, path.rfind('/')));
      write_file(path, list_bytes);
    }
    farea +=
        area_record(name, "C:\\BBS\\AREA" + std::to_string(areas), dos, skip);
    write_file(drive_c + "/Bbs/MWork/farea.dat", farea);
  }
  // The working directory is filled in if empty, because kova.lst is made there and listing()
  // looks in out. KOVA_DRIVE_C is overwritten whatever the caller put in it, so a test of another
  // mapping has to call run_kova itself.
  RunResult run(RunOptions o = {}) {
    if (o.cwd.empty()) o.cwd = out;
    o.env["KOVA_DRIVE_C"] = drive_c;
    return run_kova({dir / "kova.cfg"}, o);
  }
  std::string listing() const { return read_file(out + "/kova.lst"); }
};

// Thirty-three arguments are also more than two, yet the answer is the one about 32, so that limit
// has to be tested ahead of the other.
TEST(EndToEnd, BadCommandLinesPrintTheUsageScreen) {
  TempDir dir;
  const std::string hint = "\nTry 'kova --help'.\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;  // standard output is no terminal: it is told here too
  } cases[] = {
      {{},
       1,
       kUsageWithError,
       "kova: bad command line: no configuration file given" + hint},
      {{"a.cfg", "/b", "extra"},
       1,
       kUsageWithError,
       "kova: bad command line: more arguments than the two it takes (3 "
       "given)" +
           hint},
      {std::vector<std::string>(33, "x"), 1, "\r\nMax of 32 args allowed\r\n",
       "kova: bad command line: more than 32 arguments" + hint},
      {{"--version"},
       0,
       "kova 1.4\nCopyright (C) 2026 the kova developers\nLicense: MIT "
       "<https://opensource.org/licenses/MIT>\nThis is free software: you "
       "are free to change and redistribute it.\nThere is NO WARRANTY, to "
       "the extent permitted by law.\n",
       ""},
  };
  for (const auto& c : cases) {
    RunResult r = run_kova(c.args, in_dir(dir.path));
    EXPECT_EQ(r.status, c.status) << c.args.size();
    EXPECT_EQ(r.out, c.out) << c.args.size();
    EXPECT_EQ(r.err, c.err) << c.args.size();
    EXPECT_FALSE(file_exists(dir / "kova.lst"));
  }
}

// A crontab line that throws standard output away.
TEST(EndToEnd, ABadCommandLineIntoDevNullIsToldOnStandardError) {
  TempDir dir;
  RunOptions o = in_dir(dir.path);
  o.stdout_path = "/dev/null";
  // --html takes the next argument as its value, so ../KOVA.CFG is used up as the page's name and
  // no configuration file is left.
  RunResult r = run_kova({"--html", "../KOVA.CFG"}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "kova: bad command line: no configuration file given\nTry 'kova "
            "--help'.\n");
}

// "--" ends the options: what follows is a file's name, -h too.
TEST(EndToEnd, AfterTwoDashesMinusHIsTheConfigurationFile) {
  for (const char* name : {"-h", "--days", "--help"}) {
    Board b;
    // The configuration moves into the run's directory so that the bare name finds it. Board::run
    // would pass dir/kova.cfg instead, so this run is set up by hand with the same drive mapping.
    rename((b.dir / "kova.cfg").c_str(), (b.out + "/" + name).c_str());
    RunOptions o = in_dir(b.out);
    o.env["KOVA_DRIVE_C"] = b.drive_c;
    RunResult r = run_kova({"--", name}, o);
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.err, "") << name;
    EXPECT_EQ(b.listing(), expected_header() + expected_totals(0, 0)) << name;
  }
}

TEST(EndToEnd, HelpIsLinuxTextInAPipeUnderAUtf8Locale) {
  TempDir dir;
  RunOptions o = in_dir(dir.path);
  o.env["LANG"] = "C.UTF-8";
  RunResult help = run_kova({"--help"}, o);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.find('\r'), std::string::npos);
  EXPECT_EQ(help.out.find("Error !!"), std::string::npos);
  for (const char* needed : {"Usage: kova [OPTION]... CFG_FILE [/b]\n",
                             "\n  kova /srv/bbs/KOVA.CFG\n",
                             "\n  KOVA_DRIVE_C=/srv/dosemu/drive_c kova ",
                             "KOVA_DRIVE_D", "Exit status:\n", "man kova\n"})
    EXPECT_NE(help.out.find(needed), std::string::npos) << needed;
  RunResult h = run_kova({"-h"}, o);
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.out, help.out);
  EXPECT_EQ(h.err, "");
  EXPECT_FALSE(file_exists(dir / "-h"));
}

TEST(EndToEnd, HelpAndVersionIntoAFullStandardOutputFail) {
  TempDir dir;
  RunOptions o = in_dir(dir.path);
  // /dev/full opens normally and fails writes with ENOSPC. Short text can sit in an output buffer
  // until the end, so the program has to check the final flush too, or it would exit with 0.
  o.stdout_path = "/dev/full";
  for (const char* arg : {"--help", "-h", "--version"}) {
    RunResult r = run_kova({arg}, o);
    EXPECT_EQ(r.status, 1) << arg;
    EXPECT_EQ(r.err, "kova: write error: No space left on device\n") << arg;
  }
}

TEST(EndToEnd, ConfigFileThatCannotBeOpenedEndsTheRun) {
  TempDir dir;
  make_dirs(dir / "cfgdir");
  // Linux lets a directory be opened for reading and refuses the read, so the second path needs a
  // check beyond a successful open. The empty name fails as a missing file does.
  for (std::string path :
       {dir / "missing.cfg", dir / "cfgdir", std::string()}) {
    RunResult r = run_kova({path}, in_dir(dir.path));
    EXPECT_EQ(r.status, 1) << path;
    EXPECT_EQ(r.out, "\r\n\r\nCan't open Config File :" + path + " !!\r\n\r\n");
    // With no terminal, standard error hears of it too.
    const char* why =
        path == dir / "cfgdir" ? "Is a directory" : "No such file or directory";
    EXPECT_EQ(r.err,
              "kova: Can't open Config File " + path + " (" + why + ")\n");
    EXPECT_FALSE(file_exists(dir / "kova.lst"));
  }
}

// The rest of a line past its limit takes the next line's place. With 19 D's the first line gives
// 18, the second is the one D left over, n becomes the third and x the fourth, where the window
// stands, so the window is read as 0 days.
TEST(EndToEnd, ShiftedConfigurationLinesAreWarnedAboutOnce) {
  const struct {
    const char* label;
    std::string config;
    const char* warning;  // after "line ", or null for none
  } cases[] = {
      {"18 characters and the line end",
       std::string(18, 'D') + "\r\nn\r\nx\r\n7\r\n", nullptr},
      {"19 characters", std::string(19, 'D') + "\r\nn\r\nx\r\n7\r\n",
       "1 of kova.cfg is longer than 18 characters; the lines after it are "
       "read one place late; the window is read as 0 days"},
      {"a window of four digits", "C:\\BBS\r\nn\r\nx\r\n1000\r\nx\r\n",
       "4 of kova.cfg is longer than 3 characters; the lines after it are "
       "read one place late; the window is read as 1000 days"},
      {"a last line filling its limit, no line end",
       "C:\\BBS\r\nn\r\nx\r\n7\r\nx\r\n123", nullptr},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir / "kova.cfg", c.config);
    RunResult r = run_kova({"kova.cfg"}, in_dir(dir.path));
    std::string want =
        c.warning == nullptr
            ? ""
            : std::string("kova: warning: line ") + c.warning + "\n";
    // The board is missing: its line follows the warning.
    EXPECT_EQ(r.err.substr(0, want.size()), want) << c.label;
    // Where no warning is expected, want is empty and the comparison above holds for whatever was
    // printed, so this search is what catches a stray warning. In the other cases it catches a
    // second one.
    EXPECT_EQ(r.err.find("warning", want.size()), std::string::npos) << c.label;
    EXPECT_EQ(r.status, 1) << c.label;  // no farea.dat: the run fails
  }
}

TEST(EndToEnd, DataReachesStandardErrorWithoutItsControlBytes) {
  // ESC ] 0 ; up to BEL sets a terminal's title, and ESC [ 2 J clears its screen. A UTF-8 locale
  // shows ESC, BEL and 0x9A as their code page 437 glyphs, the C locale as ? or a plain letter.
  const std::string hostile = "C:\\\x1b]0;owned\x07\x1b[2J\x9a";
  const struct {
    const char* lang;
    const char* shown;  // how the directory appears
  } cases[] = {
      {"C.UTF-8", "C:\\\u2190]0;owned\u2022\u2190[2J\u00dc"},
      {"C", "C:\\?]0;owned??[2JU"},
  };
  for (const auto& c : cases) {
    Board b;
    b.farea = area_record("Bad", hostile, "C:\\NOWHERE\\FILES.BBS");
    write_file(b.drive_c + "/Bbs/MWork/farea.dat", b.farea);
    RunOptions o;
    o.env["LANG"] = c.lang;
    // LC_ALL outranks LANG in choosing the locale, so both are set; an inherited LC_ALL could
    // otherwise decide the case.
    o.env["LC_ALL"] = c.lang;
    RunResult r = b.run(o);
    EXPECT_EQ(r.status, 0) << c.lang;
    std::string want = std::string("kova: Can't open Files.lst in ") + c.shown +
                       " (area 1, C:\\NOWHERE\\FILES.BBS at ";
    EXPECT_EQ(r.err.substr(0, want.size()), want) << c.lang;
    // The final line end is left out. The cast matters where char is signed: 0xE2, the first byte
    // of the arrow in UTF-8, would be -30 there and count as below 0x20.
    for (char ch : r.err.substr(0, r.err.size() - 1))
      EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f)
          << c.lang;
  }
}

// With a window of 7 days, entries 0 and 1 days old are new, and those 8 days or 8 years old are
// not. A continuation line shares its entry's fate: the one after fresh is copied, the one after
// stale dropped. Areas 2 to 5 get no section: nothing new, marked to skip, excluded, and no list.
TEST(EndToEnd, ListsTheNewEntriesOfEveryAreaByteForByte) {
  Board b;
  const std::string fresh =
      entry_line("NEW.ZIP", "2,048", list_date(1), "New\n");
  const std::string cont = "                                 more\n";
  const std::string today = entry_line("TODAY.ZIP", "10", list_date(0), "T\n");
  const std::string stale = entry_line("OLD.ZIP", "99", list_date(8), "Old\n");
  const std::string ancient =
      entry_line("ANCIENT.ZIP", "5", list_date(8 * 365), "Years ago\n");
  b.config("7\n", "4\n");
  b.area(
      "Utilities", "area1/Files.Bbs",
      crlf("Utilities area\n" + fresh + cont + stale + "  old more\n" + today));
  b.area("Old stuff", "AREA2/files.bbs", crlf(stale + ancient));
  b.area("Skipped", "area3/FILES.BBS", crlf(fresh), 1);
  b.area("Excluded", "area4/files.bbs", crlf(fresh));
  b.area("Missing list", "", "");
  // Ctrl-Z ends a DOS text file, so the fresh entry behind it must not be listed; the unfinished
  // line before it is copied without a line end.
  b.area("Last line open", "Area6/files.bbs",
         crlf(today) + "  no line end" + "\x1a" + crlf(fresh));
  RunResult r = b.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // A missing list does not fail the run. Its host path is spelt as on disk as far as it exists,
  // Bbs, and from there on as in the record, AREA5/FILES.BBS.
  EXPECT_EQ(r.err,
            "kova: Can't open Files.lst in C:\\BBS\\AREA5 (area 5, "
            "C:\\BBS\\AREA5\\FILES.BBS at " +
                b.drive_c +
                "/Bbs/AREA5/FILES.BBS: No such file or directory)\n");
  EXPECT_EQ(b.listing(), expected_header() +
                             expected_section(1, "Utilities",
                                              fresh + cont + today, 2, 2058) +
                             expected_section(6, "Last line open",
                                              today + "  no line end", 1, 10) +
                             expected_totals(3, 2068));
}

TEST(EndToEnd, WorkedExampleWithRepeatsAndExactWidthLines) {
  // The third area, Utilities, one new entry of 2048 bytes dated two days
  // back with two continuation lines, a window of 10 days.
  Board b;
  b.config("10\n", "");
  const std::string e =
      entry_line("UTIL.ZIP", "2048", list_date(2), "A tool\n");
  const std::string cont =
      "                                 more about it\n"
      "                                 and more\n";
  // Eleven days back is one day outside the window of 10, so the two areas holding just this entry
  // get no section.
  const std::string old = entry_line("OLD.ZIP", "7", list_date(11), "Old\n");
  b.area("Games", "area1/files.bbs", crlf(old));
  b.area("Comms", "area2/files.bbs", crlf(old));
  b.area("Utilities", "area3/files.bbs", crlf("Files of area 3\n" + e + cont));
  // Repeats: the same entry twice (written once, counted twice), then an
  // exactly 80-character line twice: its LF comes as a piece of its own,
  // and as each piece differs from the one before, all four are written.
  const std::string twice = entry_line("TWICE.ZIP", "5", list_date(0), "x\n");
  const std::string wide = std::string(80, 'w');
  b.area("Repeats", "area4/files.bbs",
         crlf(twice + twice + wide + "\n" + wide + "\n"));
  RunResult r = b.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // TWICE.ZIP stands once in the listing but counts as 2 files and 5 + 5 = 10 bytes, so the totals
  // are 1 + 2 = 3 files and 2048 + 10 = 2058 bytes.
  EXPECT_EQ(b.listing(),
            expected_header() +
                expected_section(3, "Utilities", e + cont, 1, 2048) +
                expected_section(4, "Repeats",
                                 twice + wide + "\n" + wide + "\n", 2, 10) +
                expected_totals(3, 2058));
}

// Noon UTC of a day, as seconds since the epoch for the preloaded clock.
std::string epoch_seconds(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  // sys_days counts days from 1970-01-01, so 1970-01-02 gives 86400 + 43200 = 129600; earlier
  // years give negative numbers.
  sys_seconds t = sys_days(std::chrono::year(year) / std::chrono::month(month) /
                           std::chrono::day(day)) +
                  hours(12);
  return std::to_string(t.time_since_epoch().count());
}

TEST(EndToEnd, AnyClockYearGivesATwoDigitTrailerYearAndItsWindow) {
  // One list across the two-digit window (69 reads 1969, 68 reads 2068) with
  // a window of 7 days; the sizes are powers of ten, so each entry shows.
  const char* const dates[] = {"12-30-68", "01-02-69", "12-30-99",
                               "12-30-98", "01-02-00", "06-15-50"};
  std::vector<std::string> entries;
  std::string list;
  long size = 1;
  for (const char* date : dates) {
    entries.push_back(entry_line(std::string("E") + date + ".ZIP",
                                 std::to_string(size), date, "x\n"));
    list += entries.back();
    size *= 10;
  }
  // On 3 January 2000 the list reads as 2068, 1969, 1999, 1998, 2000 and 2050. Dates ahead of the
  // clock count as new, 12-30-99 is 4 days old, and 1969 and 1998 are past the window: hence
  // 101011, and 1 + 100 + 10000 + 100000 = 110101 bytes.
  const struct {
    int year;
    unsigned month, day;
    const char* trailer;  // "Current Date : " of the section
    const char* is_new;   // one flag per entry, in the list's order
  } cases[] = {
      {1, 1, 3, "1/3/01", "111111"},        {1850, 3, 7, "3/7/50", "111111"},
      {1899, 12, 31, "12/31/99", "111111"}, {2000, 1, 3, "1/3/00", "101011"},
      {2068, 12, 31, "12/31/68", "100000"}, {2069, 1, 3, "1/3/69", "100000"},
      {9999, 12, 31, "", "000000"},  // nothing new: no section to date
  };
  for (const auto& c : cases) {
    Board b;
    b.area("Clock", "area1/files.bbs", crlf(list));
    RunOptions o;
    o.env["LD_PRELOAD"] = CLOCK_SHIM_LIBRARY;
    o.env["KOVA_TEST_NOW"] = epoch_seconds(c.year, c.month, c.day);
    o.env["TZ"] = "UTC0";
    // An ASan runtime loaded as a shared library (g++'s) would refuse one
    // preloaded ahead of it.
    o.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    RunResult r = b.run(o);
    EXPECT_EQ(r.status, 0) << c.year;
    EXPECT_EQ(r.err, "") << c.year;
    std::string copied;
    long files = 0, bytes = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (c.is_new[i] != '1') continue;
      copied += entries[i];
      ++files;
      bytes += std::stol(entries[i].substr(13, 11));
    }
    std::string section =
        files == 0
            ? ""
            : expected_section(1, "Clock", copied, files, bytes, c.trailer);
    EXPECT_EQ(b.listing(),
              expected_header() + section + expected_totals(files, bytes))
        << c.year;
  }
}

TEST(EndToEnd, SampleBoardIsListedAreaByArea) {
  // The shipped sample: upper-case DOS paths over mixed-case names, a
  // skipped, an excluded and a missing area, a Ctrl-Z, long lines.
  TempDir dir;
  std::string make =
      std::string(SAMPLE_BBS_BINARY) + " " + dir.path + " > /dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  RunOptions o = in_dir(dir.path);
  o.env["KOVA_DRIVE_C"] = dir / "drive_c";
  RunResult r = run_kova({"kova.cfg"}, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "kova: Can't open Files.lst in C:\\BBS\\FILES\\CDROM (area 11, "
            "C:\\BBS\\FILES\\CDROM\\FILES.BBS at " +
                dir.path +
                "/drive_c/bbs/files/cdrom/FILES.BBS: No such file or "
                "directory)\n");
  std::string listing = read_file(dir / "kova.lst");
  EXPECT_EQ(listing.substr(0, expected_header().size()), expected_header());
  std::vector<int> areas;
  // The number follows the seven characters of "AREA : ", and atoi stops at the first byte that is
  // no digit.
  for (size_t at = listing.find("AREA : "); at != std::string::npos;
       at = listing.find("AREA : ", at + 1))
    areas.push_back(std::atoi(listing.c_str() + at + 7));
  EXPECT_EQ(areas, (std::vector<int>{1, 2, 3, 5, 6, 9, 12}));
  EXPECT_TRUE(listing.ends_with(expected_totals(15, 6041600)));
}

TEST(EndToEnd, EmptyAreaFileGivesHeaderAndZeroTotals) {
  Board b;
  RunResult r = b.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(b.listing(), expected_header() + expected_totals(0, 0));
}

TEST(EndToEnd, AreaFileThatCannotBeOpenedLeavesTheListingAlone) {
  const struct {
    const char* label;
    std::string drive_c;  // "" leaves KOVA_DRIVE_C as the board has it
    const char* host_tail;
  } cases[] = {
      {"missing", "", "/Bbs/MWork/farea.dat"},
      {"drive mapped wrong", "/nonexistent",
       "/nonexistent/BBS/mwork/farea.dat"},
  };
  for (const auto& c : cases) {
    Board b;
    // The file is gone in both cases, but in the second the mapping itself leads nowhere: with
    // nothing found on disk, the reported host path keeps the spelling of the DOS path.
    std::remove((b.drive_c + "/Bbs/MWork/farea.dat").c_str());
    write_file(b.out + "/kova.lst", "yesterday's listing");
    RunOptions o;
    RunResult r = c.drive_c.empty() ? b.run(o) : [&] {
      o.cwd = b.out;
      o.env["KOVA_DRIVE_C"] = c.drive_c;
      return run_kova({b.dir / "kova.cfg"}, o);
    }();
    std::string host =
        c.drive_c.empty() ? b.drive_c + c.host_tail : std::string(c.host_tail);
    EXPECT_EQ(r.status, 1) << c.label;
    EXPECT_EQ(r.err,
              "kova: Can't open C:\\BBS\\mwork\\farea.dat: Path Not found (" +
                  host + ": No such file or directory)\n")
        << c.label;
    // The area table has to be opened before the listing is touched, or a failed run would cost
    // the board its earlier listing.
    EXPECT_EQ(b.listing(), "yesterday's listing") << c.label;
  }
}

TEST(EndToEnd, OldListingIsReplacedNotAppendedTo) {
  Board b;
  write_file(b.out + "/kova.lst", "old listing contents\r\n");
  ASSERT_EQ(b.run().status, 0);
  EXPECT_EQ(b.listing(), expected_header() + expected_totals(0, 0));
}

TEST(EndToEnd, OddFileListsAreHandledAsTheyCome) {
  Board b;
  const std::string e = entry_line("E.ZIP", "1", list_date(0), "e\n");
  make_dirs(b.drive_c + "/Bbs/dir_list/files.bbs");  // a directory
  make_dirs(b.drive_c + "/dev");
  // The record below names \dev\null without a drive letter, which is looked up on drive C. The
  // link makes it a list that opens and is empty, so area 2 gets neither a section nor a message.
  ASSERT_EQ(::symlink("/dev/null", (b.drive_c + "/dev/null").c_str()), 0);
  b.farea =
      area_record("Directory", "C:\\BBS\\DIR", "C:\\BBS\\DIR_LIST\\FILES.BBS");
  b.farea += area_record("Null", "C:\\NUL", "\\dev\\null");
  write_file(b.drive_c + "/Bbs/MWork/farea.dat", b.farea);
  // Two records were added by hand, so the counter is moved on for area() to make the next one
  // number 3.
  b.areas = 2;
  b.area("Binary", "Area3/files.bbs",
         e + std::string("\0\x01\xff\xfe\n", 5) + std::string(5000, 'z'));
  RunResult r = b.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "kova: Can't open Files.lst in C:\\BBS\\DIR (area 1, "
            "C:\\BBS\\DIR_LIST\\FILES.BBS at " +
                b.drive_c + "/Bbs/dir_list/files.bbs: Is a directory)\n");
  // 5000 bytes come in 80-byte pieces; equal pieces in a row are the same
  // line written again, so only the first and the short last one show.
  std::string copied = e + std::string("\0\x01\xff\xfe\n", 5) +
                       std::string(80, 'z') + std::string(40, 'z');
  // 5000 is 62 pieces of 80 and one of 40; the 61 repeats are dropped, and 80 + 40 = 120 z's
  // remain.
  EXPECT_EQ(b.listing(), expected_header() +
                             expected_section(3, "Binary", copied, 1, 1) +
                             expected_totals(1, 1));
}

TEST(EndToEnd, ListingThatCannotBeCreatedIsReportedWithItsReason) {
  Board b;
  make_dirs(b.out + "/kova.lst");  // a directory in the listing's place
  RunResult r = b.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kova: Can't open " + b.out +
                       "/kova.lst: Bad Write permission (Is a directory)\n");
  EXPECT_EQ(r.out, "");
}

TEST(EndToEnd, UnwritableDirectoryEndsWithStatusOne) {
  Board b;
  b.area("A", "area1/files.bbs",
         crlf(entry_line("A", "1", list_date(0), "a\n")));
  RunOptions o;
  if (::geteuid() == 0) o.uid = 65534;  // root could write anywhere
  // The unprivileged user must reach the board but not write the output.
  ::chmod(b.dir.path.c_str(), 0755);
  ::chmod(b.out.c_str(), 0555);
  RunResult r = b.run(o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kova: Can't open " + b.out +
                       "/kova.lst: Bad Write permission (cannot create a file "
                       "in " +
                       b.out + ": Permission denied)\n");
  EXPECT_FALSE(file_exists(b.out + "/kova.lst"));
}

TEST(EndToEnd, WriteFailurePartWayIsNoSuccess) {
  Board b;
  std::string list;
  for (int i = 0; i < 200; ++i)
    list += entry_line("F" + std::to_string(i), "1", list_date(0), "x\n");
  b.area("Big", "AREA1/Files.bbs", crlf(list));
  RunOptions o;
  // The 200 entries take at least 32 bytes apiece, 6400 together, so the limit is met among them.
  // Crossing a file-size limit also raises SIGXFSZ, which ends a process by default; the message
  // and status 1 show that the program outlived it.
  o.file_size_limit = 4096;
  RunResult r = b.run(o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "kova: Can't write " + b.out + "/kova.lst (File too large)\n");
}

TEST(EndToEnd, NoEscapeSequenceReachesRedirectedOutput) {
  Board b;
  // The missing list gives standard error a message to search. TERM names a colour terminal, but
  // the outputs are files, and that has to decide.
  b.area("Missing", "", "");
  RunOptions o;
  o.env["TERM"] = "xterm-256color";
  RunResult r = b.run(o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(b.listing().find('\x1b'), std::string::npos);
}

}  // namespace
