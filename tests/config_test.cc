#include "input/config.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "test_util.h"

namespace {

// Sends the bytes through a real file and the DOS text reader. The reader works on the file handle
// and the block, which both end with this call, so the returned configuration must hold its own
// copies.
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

// Starts at 0, although no area has that number, so that a flag wrongly set there shows up as a
// difference.
std::set<int> excluded_areas(const ListerConfig& c) {
  std::set<int> areas;
  for (int i = 0; i <= kMaxExcludableArea; ++i)
    if (c.excluded[static_cast<size_t>(i)]) areas.insert(i);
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
      {"a value ends at a NUL, its line does not",
       std::string("C:\\\xe9\0X\n\n\n3\0"
                   "9\n\n7\0"
                   "9\n",
                   18),
       "C:\\\xe9",
       3,
       {7}},
      {"a NUL in a line that shifts the rest",
       std::string("C:\\BBS\\F.DAT\0ABCDEF\n", 20) + "name\nl3\n8\n",
       "C:\\BBS\\F.DAT",
       0,
       {}},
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

// A line is reported only when something follows that is then read late. If the file ends after
// the extra character, or only a CR or a Ctrl-Z comes next, nothing has moved and the line number
// stays 0.
TEST(ReadConfig, RemembersTheFirstLineThatShiftsTheRest) {
  const std::string dir18 = "C:\\BBS\\ABCDEFGHIJK";  // 18 characters
  // The cases turn on the exact length: these 18 characters fit, and one more does not. A wrong
  // constant stops the test here.
  ASSERT_EQ(dir18.size(), 18u);
  const std::string rest = "name\nl3\n7\nx\n";
  const struct {
    const char* label;
    std::string bytes;
    int line;  // 0: no warning
    size_t max;
  } cases[] = {
      {"line 1 of 18 characters and LF", dir18 + "\n" + rest, 0, 0},
      {"line 1 of 18 characters and CR LF", crlf(dir18 + "\n" + rest), 0, 0},
      {"line 1 of 19 characters", dir18 + "Z\n" + rest, 1, 18},
      {"line 1 of 19 characters and CR LF", crlf(dir18 + "Z\n" + rest), 1, 18},
      {"line 1 of 19 characters ends the file", dir18 + "Z", 0, 0},
      {"line 1 of 19 characters, then a lone CR", dir18 + "Z\r", 0, 0},
      {"line 1 of 19 characters, then Ctrl-Z", dir18 + "Z\x1a" + rest, 0, 0},
      {"line 2 of 39 characters",
       "C:\\BBS\n" + std::string(39, 'n') + "\nl3\n7\nx\n", 2, 38},
      {"line 4 of four digits", "C:\\BBS\nname\nl3\n1000\nx\n", 4, 3},
      {"line 4 of four digits as the last line", "C:\\BBS\nname\nl3\n1000", 0,
       0},
      {"an exclusion of four digits", kHead + "12\n1234\n5\n", 7, 3},
      {"a last exclusion filling its limit", kHead + "12\n1234", 0, 0},
      {"only the first of two is told", "C:\\BBS\nname\nl3\n1000\n12345\n", 4,
       3},
      {"empty lines are lines", "\n\n\n\n\n\n1234\n", 7, 3},
      {"empty file", "", 0, 0},
  };
  for (const auto& c : cases) {
    ListerConfig got = config_of(c.bytes);
    EXPECT_EQ(got.overlong_line, c.line) << c.label;
    EXPECT_EQ(got.overlong_line_max, c.max) << c.label;
  }
}

TEST(ReadConfig, SkipsAUtf8ByteOrderMarkOnlyAtTheStart) {
  const std::string bom = "\xef\xbb\xbf";
  const struct {
    const char* label;
    std::string bytes;
    bool mark;
    std::string directory;
    std::string name;
    int overlong;
  } cases[] = {
      {"before line 1", bom + "C:\\BBS\r\nname\r\n", true, "C:\\BBS", "name",
       0},
      {"line 1 of 18 characters after it fits",
       bom + std::string(18, 'D') + "\nname\n", true, std::string(18, 'D'),
       "name", 0},
      {"the whole file", bom, true, "", "", 0},
      {"two thirds of one", "\xef\xbbX\n", false, "\xef\xbbX", "", 0},
      {"at the start of line 2", "C:\\BBS\n" + bom + "name\n", false, "C:\\BBS",
       bom + "name", 0},
      {"two of them: the second is text", bom + bom + "C:\\BBS\n", true,
       bom + "C:\\BBS", "", 0},
  };
  for (const auto& c : cases) {
    ListerConfig got = config_of(c.bytes);
    EXPECT_EQ(got.byte_order_mark, c.mark) << c.label;
    EXPECT_EQ(got.bbs_directory, c.directory) << c.label;
    EXPECT_EQ(got.bbs_name, c.name) << c.label;
    EXPECT_EQ(got.overlong_line, c.overlong) << c.label;
  }
}

TEST(ReadConfig, StandardErrorLinesNameThePathSafely) {
  const struct {
    int line;
    size_t max;
    int window;
    const char* path;
    const char* want;
  } cases[] = {
      {1, 18, 0, "kova.cfg",
       "kova: warning: line 1 of kova.cfg is longer than 18 characters; the "
       "lines after it are read one place late; the window is read as 0 "
       "days\n"},
      {4, 3, 100, "/etc/k\x1b[2J.cfg",
       "kova: warning: line 4 of /etc/k?[2J.cfg is longer than 3 characters; "
       "the lines after it are read one place late; the window is read as "
       "100 days\n"},
      {2, 38, 1, "k.cfg",
       "kova: warning: line 2 of k.cfg is longer than 38 characters; the "
       "lines after it are read one place late; the window is read as 1 "
       "day\n"},
      {7, 3, 7, "k.cfg",
       "kova: warning: line 7 of k.cfg is longer than 3 characters; the "
       "lines after it are read one place late\n"},
  };
  for (const auto& c : cases) {
    // Sets the fields by hand, so the wording is tested apart from the reader.
    ListerConfig config;
    config.overlong_line = c.line;
    config.overlong_line_max = c.max;
    config.window_days = static_cast<int16_t>(c.window);
    EXPECT_EQ(config_overlong_line_text(c.path, config), c.want) << c.line;
  }
  EXPECT_EQ(config_open_stderr_text("../nope.cfg", ENOENT),
            "kova: Can't open Config File ../nope.cfg (No such file or "
            "directory)\n");
  EXPECT_EQ(config_open_stderr_text("d\x1b\n", EISDIR),
            "kova: Can't open Config File d?? (Is a directory)\n");
}

TEST(ReadConfig, ExclusionFlagsCoverAreasOneTo255Only) {
  // Area 255 is excluded here so that 511 means something: a lookup that kept only the low byte
  // would turn 511 into 255 and answer true.
  ListerConfig c = config_of(kHead + "255\n1\n");
  EXPECT_TRUE(is_excluded(c, 1));
  EXPECT_TRUE(is_excluded(c, 255));
  EXPECT_FALSE(is_excluded(c, 0));
  EXPECT_FALSE(is_excluded(c, 256));
  EXPECT_FALSE(is_excluded(c, 511));
}

TEST(ConfigOpenError, IsTheDosMessageWithCrLf) {
  // The DOS form of the message puts CR LF pairs before and after the text, unlike the single line
  // for standard error.
  EXPECT_EQ(config_open_error_text("x.cfg"),
            "\r\n\r\nCan't open Config File :x.cfg !!\r\n\r\n");
}

// A separator is added only where the directory lacks one, so the root does not give two. The
// 300-character name shows that long paths are not cut.
TEST(MakeListingPath, IsKovaLstInTheDirectory) {
  EXPECT_EQ(make_listing_path("/"), "/kova.lst");
  EXPECT_EQ(make_listing_path("/srv/out"), "/srv/out/kova.lst");
  EXPECT_EQ(make_listing_path("/srv/out/"), "/srv/out/kova.lst");
  std::string deep = "/" + std::string(300, 'd');
  EXPECT_EQ(make_listing_path(deep), deep + "/kova.lst");
}

}  // namespace
