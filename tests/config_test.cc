#include "input/config.h"

#include <gtest/gtest.h>

#include <set>

#include "test_util.h"

namespace {

ListerConfig config_of(const std::string& bytes) {
  TempDir dir;
  write_file(dir / "kova.cfg", bytes);
  FileHandle f;
  EXPECT_EQ(open_for_reading(dir / "kova.cfg", f), 0);
  char block[4096];
  DosTextReader r;
  dos_text_start(r, f, block, sizeof block);
  return read_config(r);
}

std::set<int> excluded_areas(const ListerConfig& c) {
  std::set<int> areas;
  for (int i = 0; i <= kMaxExcludableArea; ++i)
    if (c.excluded[i]) areas.insert(i);
  return areas;
}

struct ConfigCase {
  const char* label;
  std::string bytes;
  std::string directory;
  int window;
  std::set<int> excluded;
};

const std::string kHead = "C:\\BBS\nVelmor BBS\nline3\n7\nx\n";

TEST(ReadConfig, ReadsPositionalLinesWithTheirLimits) {
  const ConfigCase cases[] = {
      {"five lines and no more", kHead, "C:\\BBS", 7, {}},
      {"last exclusion without a newline", kHead + "12", "C:\\BBS", 7, {12}},
      {"trailing blank lines", kHead + "4\n\n\n", "C:\\BBS", 7, {4}},
      {"numbers as strtol reads them",
       kHead + "3\n 7\n+9\n009\n",
       "C:\\BBS",
       7,
       {3, 7, 9}},
      {"out-of-range and non-numeric ignored",
       kHead + "0\n-4\n256\n999\nabc\n",
       "C:\\BBS",
       7,
       {}},
      {"four digits: the number then the lone newline",
       kHead + "1234\n5\n",
       "C:\\BBS",
       7,
       {5}},
      {"window of four digits shifts line 5 into the exclusions",
       "C:\\BBS\nname\nl3\n1000\n42\n",
       "C:\\BBS",
       1000,
       {42}},
      {"line 1 of 19 or more characters",
       // The rest of line 1 is read as line 2, the real line 2 as line 3,
       // and so on: "l3" lands on the window.
       "C:\\ABCDEFGHIJKLMNOPQ\nname\nl3\n8\n",
       "C:\\ABCDEFGHIJKLMNOP",
       0,
       {}},
      {"negative window", "C:\\B\nn\nl\n-2\nx\n", "C:\\B", -2, {}},
      {"empty window line", "C:\\B\nn\nl\n\nx\n", "C:\\B", 0, {}},
      {"CR LF with a Ctrl-Z reads as LF",
       "C:\\BBS\r\nVelmor BBS\r\nline3\r\n7\r\nx\r\n12\r\n\x1a"
       "13\r\n",
       "C:\\BBS",
       7,
       {12}},
      {"file ends before line 4", "C:\\BBS\nname\n", "C:\\BBS", 0, {}},
      {"empty file", "", "", 0, {}},
      {"no line ends at all", "C:\\BBS", "C:\\BBS", 0, {}},
      {"NUL and high bytes",
       std::string("C:\\\xe9\0X\n\n\n3\n\n7\n", 14),
       std::string("C:\\\xe9\0X", 6),
       3,
       {7}},
      {"repeated exclusions count once",
       kHead + "8\n8\n255\n",
       "C:\\BBS",
       7,
       {8, 255}},
  };
  for (const ConfigCase& c : cases) {
    ListerConfig got = config_of(c.bytes);
    EXPECT_EQ(got.bbs_directory, c.directory) << c.label;
    EXPECT_EQ(got.window_days, c.window) << c.label;
    EXPECT_EQ(excluded_areas(got), c.excluded) << c.label;
  }
}

TEST(ReadConfig, ExclusionFlagsCoverAreasOneTo255Only) {
  ListerConfig c = config_of(kHead + "255\n1\n");
  EXPECT_TRUE(is_excluded(c, 1));
  EXPECT_TRUE(is_excluded(c, 255));
  EXPECT_FALSE(is_excluded(c, 0));
  EXPECT_FALSE(is_excluded(c, 256));
  EXPECT_FALSE(is_excluded(c, 511));
}

TEST(ConfigOpenError, IsTheDosMessageWithCrLf) {
  EXPECT_EQ(config_open_error_text("x.cfg"),
            "\r\n\r\nCan't open Config File :x.cfg !!\r\n\r\n");
}

TEST(MakeListingPath, IsKovaLstInTheDirectory) {
  EXPECT_EQ(make_listing_path("/"), "/kova.lst");
  EXPECT_EQ(make_listing_path("/srv/out"), "/srv/out/kova.lst");
  EXPECT_EQ(make_listing_path("/srv/out/"), "/srv/out/kova.lst");
  std::string deep = "/" + std::string(300, 'd');
  EXPECT_EQ(make_listing_path(deep), deep + "/kova.lst");
}

}  // namespace
