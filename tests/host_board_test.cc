// A DOS board copied onto a Linux disk: names in other spellings, drive
// variables, and what standard error says about them. The real binary on
// boards built in a temporary directory.
#include <gtest/gtest.h>

#include <string>

#include "plain_board.h"
#include "test_util.h"

namespace {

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
  EXPECT_EQ(b.listing(), want + expected_totals(b.areas, bytes));
}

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
    std::string host = c.dos_list[0] == 'C' ? b.drive_c : "";
    EXPECT_EQ(r.err, "kova: Can't open Files.lst in C:\\BBS\\AREA1 (area 1, " +
                         c.dos_list + " at " + host + c.detail + "\n")
        << c.label;
  }
}

}  // namespace
