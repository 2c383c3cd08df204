// A DOS board copied onto a Linux disk: names in other spellings, drive
// variables, and what standard error says about them. The real binary on
// boards built in a temporary directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "plain_board.h"
#include "test_util.h"

namespace {

// A match has to bridge encoding and case, in folders and in the file name. In CP437 0x9A is a
// capital U umlaut, which the host holds as the UTF-8 bytes C3 9C or, in small letters, C3 BC;
// 0x8E is a capital A umlaut, found on the host as 0x84, its small letter in CP437.
TEST(HostBoard, NamesSpelledOtherwiseOnTheHostAreFound) {
  const struct {
    const char* label;
    std::string dos_list;   // in the record, CP437
    std::string host_list;  // under drive C, as the copy left it
  } cases[] = {
      {"a UTF-8 folder and file name", "C:\\BBS\\M\x9aSIK\\CAF\x90.BBS",
       "BBS/M\xc3\x9cSIK/CAF\xc3\x89.BBS"},
      {"a raw CP437 folder in small letters", "C:\\BBS\\\x8eRGER\\FILES.BBS",
       "BBS/\x84rger/FILES.BBS"},
      {"a lower-case UTF-8 folder", "C:\\BBS\\M\x9aSIK2\\FILES.BBS",
       "BBS/m\xc3\xbcsik2/files.bbs"},
      {"twin folders, the list under the second", "C:\\BBS\\FILES\\A4\\F.BBS",
       "BBS/files/A4/F.BBS"},
  };
  PlainBoard b;
  // This twin is spelled exactly as in the record, so a lookup that settles for the first matching
  // folder fails the last case.
  make_dirs(b.drive_c + "/BBS/FILES/A4");  // the first twin, without the list
  std::string want = expected_header();
  long bytes = 0;
  for (const auto& c : cases) {
    b.record(c.label, c.dos_list);
    std::string path = b.drive_c + "/" + c.host_list;
    make_dirs(path.substr(0, path.rfind('/')));
    std::string list = new_entry("A" + std::to_string(b.areas) + ".ZIP", 100);
    write_file(path, list);
    want += section(b.areas, c.label, list, 1, 100);
    bytes += 100;
  }
  RunResult r = b.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Each area adds one new entry of 100 bytes, so the four cases end in totals of 4 files and 400
  // bytes.
  EXPECT_EQ(b.listing(), want + expected_totals(b.areas, bytes));
}

// A list that cannot be opened leaves the exit status at 0. Only the D: message carries the note
// on the variable, because only there was the host path built without one.
TEST(HostBoard, AFailedPathSaysWhenItsDriveWasTakenAsTheRoot) {
  const struct {
    const char* label;
    std::string dos_list;
    std::string detail;  // after "at "
  } cases[] = {
      {"drive D unset", "D:\\FILES\\CAFE\\FILES.BBS",
       "/FILES/CAFE/FILES.BBS: No such file or directory; KOVA_DRIVE_D is not "
       "set, so D: is /)"},
      {"drive C set", "C:\\FILES\\CAFE\\FILES.BBS",
       "/FILES/CAFE/FILES.BBS: No such file or directory)"},
  };
  for (const auto& c : cases) {
    PlainBoard b;
    b.record("Cafe", c.dos_list);
    RunOptions o = in_dir(b.out);
    o.env["KOVA_DRIVE_C"] = b.drive_c;
    o.env["KOVA_DRIVE_D"] = "";     // empty is the same as unset
    o.env["kova_drive_d"] = b.out;  // misspelt: not the variable
    RunResult r = run_kova({b.dir / "kova.cfg"}, o);
    EXPECT_EQ(r.status, 0) << c.label;
    // For C: the host path is drive_c followed by the detail. For D: the prefix is empty and the
    // path starts at the host's own root, so this case needs a machine that has no
    // /FILES/CAFE/FILES.BBS.
    std::string host = c.dos_list[0] == 'C' ? b.drive_c : "";
    EXPECT_EQ(r.err, "kova: Can't open Files.lst in C:\\BBS\\AREA1 (area 1, " +
                         c.dos_list + " at " + host + c.detail + "\n")
        << c.label;
  }
}

// A list whose lines are all something else than entries is told once a
// run, on standard error; its section is what it always was.
TEST(HostBoard, AListOfNoEntryLinesIsWarnedAbout) {
  // The leading space moves the date from columns 25 to 32 on to columns 26 to 33, and that alone
  // stops these lines from counting as entries.
  std::string shifted;  // the usual columns one place to the right
  for (int i = 0; i < 12; ++i)
    shifted += crlf(" " + entry_line("F" + std::to_string(i) + ".ZIP", "10",
                                     list_date(0), "x\n"));
  // Three lines that are no entries stay silent and ten are warned about, so the threshold lies
  // somewhere between; these cases do not pin it closer.
  const std::string headers = crlf("Header one\nHeader two\nHeader three\n");
  std::string ten_headers;
  for (int i = 0; i < 10; ++i) ten_headers += crlf("-- header --\n");
  const struct {
    const char* label;
    std::string list;
    bool warned;
  } cases[] = {
      {"columns one place off", shifted, true},
      {"three header lines", headers, false},
      {"ten header lines", ten_headers, true},
      {"headers then one old entry", ten_headers + old_entry("OLD.ZIP"), false},
  };
  for (bool utf8 : {false, true}) {
    PlainBoard b;
    std::string want;
    for (const auto& c : cases) {
      b.area(c.label, c.list);
      if (c.warned)
        want += "kova: warning: area " + std::to_string(b.areas) +
                ": no line of C:\\BBS\\AREA" + std::to_string(b.areas) +
                "\\FILES.BBS is a file entry (a name, a size and an MM-DD-YY "
                "date at columns 25 to 32)\n";
    }
    RunOptions o;
    if (utf8) o.env["LANG"] = "C.UTF-8";
    RunResult r = b.run(o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, want);
    // One old entry is enough to silence the warning, but it is not new and so is not listed. All
    // four areas therefore leave just the header and zero totals, in both locales.
    EXPECT_EQ(b.listing(), expected_header() + expected_totals(0, 0));
  }
}

// What the configuration and the records say reaches standard error as
// it was used, and without a control byte.
TEST(HostBoard, ConfigurationAndRecordOddsAreToldAsUsed) {
  const std::string name39 = std::string(39, 'N');  // one past its room
  const struct {
    const char* label;
    std::string config;
    // Literals with high bytes are split where a digit follows, because a hex escape takes in all
    // the hex digits after it: \x9b and a 2 written together would be one escape.
    std::string dos_list;  // in the one area's record
    const char* lang;
    // The same bytes show differently on the two sides of "at". In the DOS path 0x1B is an arrow
    // in UTF-8 and ? in C, and 0x9A is a U umlaut or a plain U. In the host path they are no
    // printable UTF-8 and give ? in both locales.
    std::string err;  // {C}: drive C on the host, {D}: the board
  } cases[] = {
      {"a long BBS name shifts the window onto NODE",
       "C:\\BBS\r\n" + name39 + "\r\nNODE\r\n7\r\nx\r\n", "", "C",
       "kova: warning: line 2 of {D}/kova.cfg is longer than 38 characters; "
       "the "
       "lines after it are read one place late; the window is read as 0 "
       "days\n"
       "kova: Can't open Files.lst in C:\\BBS\\AREA1 (area 1: its record "
       "names no file list)\n"},
      {"line 1 ends at its NUL",
       std::string("C:\\BBS\0junk\r\nn\r\nx\r\n7\r\n", 23), "C:\\BBS\\X.BBS",
       "C",
       "kova: Can't open Files.lst in C:\\BBS\\AREA1 (area 1, C:\\BBS\\X.BBS "
       "at {C}/BBS/X.BBS: No such file or directory)\n"},
      {"control and high bytes, C locale", "",
       "C:\\\x1b[2J\x9b"
       "2J\x9a\\F.BBS",
       "C",
       "kova: Can't open Files.lst in C:\\BBS\\AREA1 (area 1, "
       "C:\\?[2J?2JU\\F.BBS at {C}/?[2J?2J?/F.BBS: No such file or "
       "directory)\n"},
      {"control and high bytes, UTF-8 locale", "",
       "C:\\\x1b[2J\x9b"
       "2J\x9a\\F.BBS",
       "C.UTF-8",
       "kova: Can't open Files.lst in C:\\BBS\\AREA1 (area 1, "
       "C:\\\u2190[2J\u00a22J\u00dc\\F.BBS at {C}/?[2J?2J?/F.BBS: No such "
       "file or directory)\n"},
  };
  for (const auto& c : cases) {
    PlainBoard b;
    if (!c.config.empty()) write_file(b.dir / "kova.cfg", c.config);
    b.record("One", c.dos_list);
    if (c.dos_list.empty()) {  // a record that names no list
      // Replaces the whole file-area file with a single record whose list name is empty, so the
      // message has no path to show.
      b.farea = area_record("One", b.area_directory(1), "");
      write_file(b.farea_path, b.farea);
    }
    RunOptions o;
    o.env["LC_ALL"] = c.lang;
    RunResult r = b.run(o);
    std::string want = c.err;
    // Each pass searches from the beginning again, so the loop ends only because the path put in
    // does not itself contain the placeholder.
    for (size_t at; (at = want.find("{C}")) != std::string::npos;)
      want.replace(at, 3, b.drive_c);
    for (size_t at; (at = want.find("{D}")) != std::string::npos;)
      want.replace(at, 3, b.dir.path);
    EXPECT_EQ(r.status, 0) << c.label;
    EXPECT_EQ(r.err, want) << c.label;
  }
}

// A configuration whose window or exclusion lines are not what their place
// takes is read as the format reads it, and each such line is warned about.
TEST(HostBoard, ConfigurationLinesThatAreNotNumbersAreWarnedAbout) {
  const std::string bom = "\xef\xbb\xbf";
  const std::string head = "C:\\BBS\r\nTest BBS\r\nx\r\n7\r\nx\r\n";
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += "abc\r\n";
  const std::string w = "kova: warning: ";
  const std::string late =
      " characters; the lines after it are read one "
      "place late";
  const struct {
    const char* label;
    std::string config;
    std::vector<std::string> args;
    // A leading number counts even when its line is warned about: 3x leaves out area 3. Blank
    // lines and +1 pass without a warning. After the overlong 1234 the set holds 2 and 5 but not
    // 4, so its last digit is not read as an area of its own.
    std::set<int> excluded;  // of the board's five areas
    std::string err;         // {F}: the configuration's path
  } cases[] = {
      {"a missing line 3 moves the exclusion onto line 5",
       "C:\\BBS\r\nTest BBS\r\n7\r\nYES\r\n4\r\n",
       {},
       {},
       w + "line 4 of {F} is \"YES\", not a number of days; the window is "
           "read as 0 days\n"},
      {"a word after the days",
       head.substr(0, 21) + "7x\r\nx\r\n2\r\n",
       {},
       {2},
       w + "line 4 of {F} is \"7x\", not a number of days; the window is read "
           "as 7 days\n"},
      {"a word on line 4 with --days",
       head.substr(0, 21) + "YES\r\nx\r\n",
       {"--days", "3"},
       {},
       w + "line 4 of {F} is \"YES\", not a number of days; the window comes "
           "from --days\n"},
      {"an empty line 4",
       head.substr(0, 21) + "\r\nx\r\n",
       {},
       {},
       w + "line 4 of {F} is \"\", not a number of days; the window is read "
           "as 0 days\n"},
      {"a file that ends before line 4",
       head.substr(0, 18),
       {},
       {},
       w + "{F} ends before line 4, the number of days; the window is read as "
           "0 days\n"},
      {"words and out-of-range numbers on exclusion lines",
       head + "all\r\n300\r\n3x\r\n0\r\n\r\n  \r\n-1\r\n5\r\n+1\r\n",
       {},
       {1, 3, 5},
       w +
           "line 6 of {F} is \"all\", not an area number; it leaves no area "
           "out\n" +
           w +
           "line 7 of {F} is 300: only areas 1 to 255 can be left out "
           "here (--exclude takes any)\n" +
           w +
           "line 8 of {F} is \"3x\", not an area number; it leaves area 3 "
           "out\n" +
           w +
           "line 9 of {F} is 0: only areas 1 to 255 can be left out here "
           "(--exclude takes any)\n" +
           w +
           "line 12 of {F} is -1: only areas 1 to 255 can be left out "
           "here (--exclude takes any)\n"},
      {"twelve bad lines: ten, then how many more",
       head + twelve + "4\r\n",
       {},
       {4},
       [&] {
         std::string err;
         for (int line = 6; line < 16; ++line)
           err += w + "line " + std::to_string(line) +
                  " of {F} is \"abc\", not an area number; it leaves no area "
                  "out\n";
         return err + w + "{F} has 2 more lines like these\n";
       }()},
      {"an exclusion of four digits shifts the rest, told once",
       head + "2\r\nall\r\n1234\r\n5\r\n",
       {},
       {2, 5},
       w + "line 8 of {F} is longer than 3" + late + "\n" + w +
           "line 7 of {F} is \"all\", not an area number; it leaves no area "
           "out\n"},
      {"four digits at the very end shift nothing",
       head + "1234",
       {},
       {},
       w + "line 6 of {F} is 1234: only areas 1 to 255 can be left out here "
           "(--exclude takes any)\n"},
      {"a byte-order mark before C:\\BBS, its limit counted after it",
       bom + "C:\\BBS\\.\\.\\.\\.\\.\\.\r\nTest BBS\r\nx\r\n7\r\nx\r\n3\r\n",
       {},
       {3},
       w + "{F} starts with a UTF-8 byte-order mark, which is skipped\n"},
      {"a byte-order mark and an overlong line 1",
       bom + "C:\\BBS\\..\\BBS\\.\\.\\.\r\nTest BBS\r\nx\r\n7\r\nx\r\n",
       {},
       {},
       w + "{F} starts with a UTF-8 byte-order mark, which is skipped\n" + w +
           "line 1 of {F} is longer than 18" + late +
           "; the window is read as 0 days\n"},
  };
  for (const auto& c : cases) {
    PlainBoard b;
    std::string want = expected_header();
    long files = 0, bytes = 0;
    for (int n = 1; n <= 5; ++n) {
      std::string list = new_entry("A" + std::to_string(n) + ".ZIP", 100 * n);
      b.area("Area " + std::to_string(n), list);
      // An area left out still exists on the board with its list; only its expected section is
      // skipped. With 1, 3 and 5 left out, areas 2 and 4 remain, which makes 2 files and 600
      // bytes.
      if (c.excluded.count(n) != 0) continue;
      // The same sections are expected whether the window is 0, 3 or 7 days, so new_entry must
      // give a date that counts as new even with 0 days.
      want += section(n, "Area " + std::to_string(n), list, 1, 100 * n);
      ++files;
      bytes += 100 * n;
    }
    write_file(b.dir / "kova.cfg", c.config);
    RunResult r = b.run_with(c.args);
    std::string err = c.err;
    for (size_t at; (at = err.find("{F}")) != std::string::npos;)
      err.replace(at, 3, b.dir / "kova.cfg");
    EXPECT_EQ(r.status, 0) << c.label;
    EXPECT_EQ(r.err, err) << c.label;
    EXPECT_EQ(b.listing(), want + expected_totals(files, bytes)) << c.label;
  }
}

// What standard error shows of DOS text and host names in one locale: each
// area's list is missing, so its line names the record's DOS path (CP437)
// and the host path that was tried.
void expect_locale_shows_only_what_it_can(const char* label,
                                          const RunOptions& locale, bool utf8) {
  const struct {
    const char* label;
    std::string dos;  // the list's folder under C:\BBS, CP437
    const char* dos_utf8;
    // Without UTF-8 a letter loses its accent, a frame glyph becomes +, and a character with no
    // such likeness becomes ?. The bytes E2 80 AE are three CP437 characters, so they give ?, C
    // and ?.
    const char* dos_ascii;
    // Host names are decoded as UTF-8 in both kinds of locale. C3 9C is one character and gives a
    // single ? in M?SIK, while E1 C9 form no valid sequence and give two. U+202E and U+200B would
    // be invisible or reorder the line, so they are ? even where UTF-8 can be shown.
    const char* host_utf8;  // the folder tried under {C}/BBS
    const char* host_ascii;
  } cases[] = {
      {"a UTF-8 host name", "M\x9aSIK", "M\u00dcSIK", "MUSIK", "M\u00dcSIK",
       "M?SIK"},
      {"CP437 letters and a frame glyph", "\xe1\xc9", "\u00df\u2554", "?+",
       "??", "??"},
      {"U+202E",
       "A\xe2\x80\xae"
       "B",
       "A\u0393\u00c7\u00abB", "A?C?B", "A?B", "A?B"},
      {"U+200B",
       "A\xe2\x80\x8b"
       "B",
       "A\u0393\u00c7\u00efB", "A?CiB", "A?B", "A?B"},
      {"a lone 0xC3", "A\xc3", "A\u251c", "A+", "A?", "A?"},
      {"ESC", "A\x1b[2J", "A\u2190[2J", "A?[2J", "A?[2J", "A?[2J"},
  };
  PlainBoard b;
  // Because this folder exists, the first case's message shows the host's spelling of it. The
  // other folders are not there, so their messages show the record's own bytes as the path tried.
  make_dirs(b.drive_c + "/BBS/M\xc3\x9cSIK");  // the host's name, no list in it
  std::string want;
  for (const auto& c : cases) {
    b.record(c.label, "C:\\BBS\\" + c.dos + "\\FILES.BBS");
    want += "kova: Can't open Files.lst in " + b.area_directory(b.areas) +
            " (area " + std::to_string(b.areas) + ", C:\\BBS\\" +
            (utf8 ? c.dos_utf8 : c.dos_ascii) + "\\FILES.BBS at " + b.drive_c +
            "/BBS/" + (utf8 ? c.host_utf8 : c.host_ascii) +
            "/FILES.BBS: No such file or directory)\n";
  }
  RunResult r = b.run(locale);
  EXPECT_EQ(r.status, 0) << label;
  EXPECT_EQ(r.err, want) << label;
  if (utf8) return;
  // The comparison above would also pass if a non-ASCII byte had slipped into the expected text,
  // so the bytes are checked by themselves. A high byte fails whether char is signed or not.
  for (char ch : r.err)
    EXPECT_TRUE(ch == '\n' || (ch >= ' ' && ch <= '~')) << label;
}

TEST(HostBoard, StandardErrorIsAsciiInCAndRightInUtf8) {
  for (const char* ascii : {"C", "POSIX"}) {  // cron gives no LANG: C
    RunOptions o;
    o.env["LC_ALL"] = ascii;
    expect_locale_shows_only_what_it_can(ascii, o, false);
  }
  RunOptions utf8;
  // LC_ALL overrides the other locale variables, while LANG is the last one consulted, so the two
  // halves of this test also cover both ways of naming a locale.
  utf8.env["LANG"] = "C.UTF-8";
  expect_locale_shows_only_what_it_can("C.UTF-8", utf8, true);
}

// Latin-1 could show some of these letters, but the expected text is the same ASCII as in the C
// locale: only UTF-8 gets more.
TEST(HostBoard, StandardErrorIsAsciiInALatin1Locale) {
  TempDir locales;
  const std::string name = "de_DE.ISO-8859-1";
  std::string make =
      "localedef -i de_DE -f ISO-8859-1 " + locales / name + " >/dev/null 2>&1";
  // A locale that cannot be loaded would leave the program in C, and the test would pass without
  // having tried Latin-1. Asking for the character map through the same two variables proves that
  // the new locale is really in use.
  std::string check = "test \"$(LOCPATH=" + locales.path + " LC_ALL=" + name +
                      " locale charmap 2>/dev/null)\" = ISO-8859-1";
  if (std::system(make.c_str()) != 0 || std::system(check.c_str()) != 0)
    GTEST_SKIP() << "localedef cannot build " << name
                 << " here (tools/deps installs the locales package)";
  RunOptions latin1;
  latin1.env["LOCPATH"] = locales.path;
  latin1.env["LC_ALL"] = name;
  expect_locale_shows_only_what_it_can(name.c_str(), latin1, false);
}

}  // namespace
