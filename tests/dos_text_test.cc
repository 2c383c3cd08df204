#include "platform/dos_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

// Every read of `bytes` with the given limits, through a buffer of `block`
// bytes so that lines cross block ends.
std::vector<std::string> reads_of(const std::string& bytes,
                                  const std::vector<size_t>& limits,
                                  size_t block) {
  TempDir dir;
  write_file(dir / "t", bytes);
  FileHandle f;
  EXPECT_EQ(open_for_reading(dir / "t", f), 0);
  std::vector<char> buf(block);
  DosTextReader r;
  dos_text_start(r, f, buf.data(), buf.size());
  std::vector<std::string> out;
  for (size_t limit : limits) {
    char line[128];
    size_t n = dos_text_read(r, line, limit);
    out.emplace_back(line, n);
  }
  return out;
}

struct ReadCase {
  const char* label;
  std::string bytes;
  std::vector<size_t> limits;
  std::vector<std::string> want;
};

TEST(DosTextReader, ReadsAsDosTextAtEveryBlockSize) {
  const ReadCase cases[] = {
      {"LF kept", "ab\ncd\n", {80, 80, 80}, {"ab\n", "cd\n", ""}},
      {"CR LF reads as LF", "ab\r\ncd\r\n", {80, 80, 80}, {"ab\n", "cd\n", ""}},
      {"CR dropped anywhere, not counted",
       "a\rb\r\rc\nd",
       {3, 80},
       {"abc", "\n"}},
      {"lone CR is no line end", "ab\rcd\n", {80}, {"abcd\n"}},
      {"Ctrl-Z ends the file",
       "ab\ncd\x1a"
       "ef\n",
       {80, 80, 80},
       {"ab\n", "cd", ""}},
      {"Ctrl-Z at line start", "ab\n\x1a\nmore\n", {80, 80}, {"ab\n", ""}},
      {"limit splits a long line",
       "abcdefg\nh\n",
       {3, 3, 3, 3},
       {"abc", "def", "g\n", "h\n"}},
      {"exactly the limit, then the LF alone",
       "abc\nd",
       {3, 3, 3},
       {"abc", "\n", "d"}},
      {"last line without LF", "ab\ncd", {80, 80, 80}, {"ab\n", "cd", ""}},
      {"empty file", "", {80, 80}, {"", ""}},
      {"only CRs", "\r\r\r", {80}, {""}},
      {"NUL and high bytes are ordinary",
       std::string("a\0\xff\xb3\n", 5),
       {80},
       {std::string("a\0\xff\xb3\n", 5)}},
      {"an empty line is one LF", "\n\n", {80, 80, 80}, {"\n", "\n", ""}},
  };
  for (size_t block : {1, 2, 3, 7, 4096}) {
    for (const ReadCase& c : cases) {
      EXPECT_EQ(reads_of(c.bytes, c.limits, block), c.want)
          << c.label << " (block " << block << ")";
    }
  }
}

TEST(DosTextReader, LongRunsWithoutSpecialBytesCrossWordScans) {
  // Lengths around the 8-byte steps of the scanner.
  for (size_t len = 0; len < 40; ++len) {
    std::string line(len, 'x');
    std::string bytes = line + "\r\n" + line + "\x1a" + line;
    auto got = reads_of(bytes, {80, 80, 80}, 4096);
    EXPECT_EQ(got[0], line + "\n") << len;
    EXPECT_EQ(got[1], line) << len;
    EXPECT_EQ(got[2], "") << len;
  }
}

TEST(DosTextReader, ReadErrorEndsTheFileAndDropsTheCutLine) {
  // A directory opened behind the reader's back fails on its first read.
  TempDir dir;
  FileHandle f(::open(dir.path.c_str(), O_RDONLY));
  ASSERT_TRUE(f.is_open());
  char buf[16];
  DosTextReader r;
  dos_text_start(r, f, buf, sizeof buf);
  char line[80];
  EXPECT_EQ(dos_text_read(r, line, 80), 0u);
  EXPECT_EQ(dos_text_read(r, line, 80), 0u);
}

TEST(ReadInt16, ReadsAsAStringToIntegerConversion) {
  const struct {
    const char* text;
    int16_t want;
  } cases[] = {
      {"7", 7},          {" 7", 7},    {"\t\v\f 12x", 12},
      {"+9", 9},         {"009", 9},   {"-4", -4},
      {"-", 0},          {"abc", 0},   {"", 0},
      {"1 2", 1},        {"+-3", 0},   {"32767", 32767},
      {"32768", -32768}, {"65537", 1}, {"99999999", -7937},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_int16(c.text, std::strlen(c.text)), c.want) << c.text;
  }
}

}  // namespace
