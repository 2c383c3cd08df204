/*
 * Tests how the bytes of a file-area file become a table of records. Most tests build records with
 * area_record, change or cut the bytes, and load them from a temporary file through load_bytes;
 * one decodes a record straight from memory. The cases cover short final records, fields that fill
 * their room, boards of thousands of areas, and files that cannot be opened.
 */
#include "input/area_file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "input/area_layout.h"
#include "test_util.h"

namespace {

// The cache and the temporary directory end with this call, so the returned table must not depend
// on either. The check is an EXPECT because a gtest ASSERT cannot be used in a function that
// returns a value.
AreaTable load_bytes(const std::string& bytes) {
  TempDir dir;
  write_file(dir / "farea.dat", bytes);
  DosPathCache cache;
  AreaTable table;
  EXPECT_FALSE(load_area_table(cache, dir / "farea.dat", table).failed());
  return table;
}

TEST(AreaFile, PathIsBuiltUnderTheBbsDirectory) {
  // The separator is added whatever the directory ends with: an empty one gives a path from the
  // root, and one ending in a backslash gets two in a row.
  EXPECT_EQ(make_area_file_path("C:\\BBS"), "C:\\BBS\\mwork\\farea.dat");
  EXPECT_EQ(make_area_file_path(""), "\\mwork\\farea.dat");
  EXPECT_EQ(make_area_file_path("C:\\BBS\\"), "C:\\BBS\\\\mwork\\farea.dat");
}

TEST(AreaFile, LoadsEveryRecordAndAShortFinalPiece) {
  const std::string a =
      area_record("Utilities", "C:\\BBS\\UTILS", "C:\\BBS\\UTILS\\FILES.BBS");
  const std::string b = area_record("Games", "C:\\G", "C:\\G\\F.BBS", 1);
  // What is left after the last whole record counts as one more, however short: a single byte is
  // one record, and two records and 40 bytes are three.
  const struct {
    const char* label;
    std::string bytes;
    size_t count;
  } cases[] = {
      {"empty file", "", 0},
      {"one byte", "x", 1},
      {"two records", a + b, 2},
      {"two records and 40 bytes", a + b + a.substr(0, 40), 3},
      {"thousands of records",
       [&] {
         std::string s;
         for (int i = 0; i < 3000; ++i) s += a;
         return s;
       }(),
       3000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(load_bytes(c.bytes).records.size(), c.count) << c.label;
  }
}

TEST(AreaFile, DecodesTheFourFieldsAtTheirOffsets) {
  // The two bytes of 0x0102 differ, so reading the flag in the wrong byte order would give 0x0201
  // and fail.
  std::string a = area_record("Utilities", "C:\\BBS\\UTILS",
                              "C:\\BBS\\UTILS\\FILES.BBS", 0x0102);
  // Bytes a text reader would stop at, inside and between the fields.
  a[0] = '\r';
  a[1] = '\n';
  a[2] = 26;
  a[400] = 26;
  std::string b = area_record("Games", "C:\\G", "C:\\G\\F.BBS");
  AreaTable t = load_bytes(a + b + b.substr(0, 40));
  ASSERT_EQ(t.records.size(), 3u);
  EXPECT_EQ(t.records[0].area_name, "Utilities");
  EXPECT_EQ(t.records[0].area_directory, "C:\\BBS\\UTILS");
  EXPECT_EQ(t.records[0].file_list_path, "C:\\BBS\\UTILS\\FILES.BBS");
  EXPECT_EQ(t.records[0].skip_flag, 0x0102);
  EXPECT_EQ(t.records[1].area_name, "Games");
  EXPECT_EQ(t.records[1].skip_flag, 0);
  // The 40-byte piece holds the first 34 bytes of the name room.
  EXPECT_EQ(t.records[2].area_name, "Games");
  // Fields that lie wholly past the end of the piece decode as empty text and a zero flag.
  EXPECT_EQ(t.records[2].area_directory, "");
  EXPECT_EQ(t.records[2].file_list_path, "");
  EXPECT_EQ(t.records[2].skip_flag, 0);
}

TEST(AreaFile, EveryRecordKeepsItsOwnTextOnALargeBoard) {
  // Enough text to fill many of the table's text blocks, the widest fields
  // among it; the table is moved out of the loader as a run's is.
  std::string bytes;
  const int kAreas = 2000;
  // Gives 160 characters for area 0 and 163 from area 1000 on; the comparison below cuts them to
  // the room a record has.
  auto dir = [](int i) {
    return "C:\\AREAS\\" + std::to_string(i) + std::string(150, 'D');
  };
  for (int i = 0; i < kAreas; ++i)
    bytes += area_record("Area " + std::to_string(i), dir(i),
                         std::string(163, static_cast<char>('a' + i % 26)));
  AreaTable t = load_bytes(bytes);
  ASSERT_EQ(t.records.size(), static_cast<size_t>(kAreas));
  for (int i = 0; i < kAreas; ++i) {
    const AreaRecord& r = t.records[static_cast<size_t>(i)];
    ASSERT_EQ(r.area_name, "Area " + std::to_string(i)) << i;
    ASSERT_EQ(r.area_directory, dir(i).substr(0, kAreaDirectoryRoom)) << i;
    ASSERT_EQ(r.file_list_path,
              std::string(163, static_cast<char>('a' + i % 26)))
        << i;
  }
  release_area_table(t);
  EXPECT_TRUE(t.records.empty());
  EXPECT_TRUE(t.text.blocks.empty());
}

TEST(AreaFile, TextFieldsWithoutNulEndWithTheirRoom) {
  // With no NUL in any text field, only the field's room can end it; a decoder that ran on would
  // return x's from beyond.
  std::string r(kAreaRecordSize, 'x');
  r[kSkipFlagOffset] = 0;
  r[kSkipFlagOffset + 1] = 0;
  AreaText text;
  AreaRecord got = decode_area_record(
      text, reinterpret_cast<const unsigned char*>(r.data()), r.size());
  EXPECT_EQ(got.area_name, std::string(kAreaNameRoom, 'x'));
  EXPECT_EQ(got.area_directory, std::string(kAreaDirectoryRoom, 'x'));
  EXPECT_EQ(got.file_list_path, std::string(kFileListPathRoom, 'x'));
  // A short record cut inside a field: the field ends where the bytes do.
  got =
      decode_area_record(text, reinterpret_cast<const unsigned char*>(r.data()),
                         kAreaNameOffset + 5);
  EXPECT_EQ(got.area_name, "xxxxx");
  EXPECT_EQ(got.skip_flag, 0);
}

TEST(AreaFile, MissingFileOrDirectoryIsAnOpenThatFailed) {
  TempDir dir;
  DosPathCache cache;
  // A read-only open of a directory succeeds on POSIX systems, yet the loader must still report it
  // as a failed open, with EISDIR.
  const struct {
    std::string path;
    int want;
  } cases[] = {{dir / "none.dat", ENOENT}, {dir.path, EISDIR}};
  for (const auto& c : cases) {
    AreaTable table;
    Outcome o = load_area_table(cache, c.path, table);
    // This has to be an ASSERT: the lines below dereference the report, which a load that did not
    // fail need not have.
    ASSERT_EQ(o.failure, Failure::kAreaFileUnopened) << c.path;
    EXPECT_EQ(o.report->error, c.want) << c.path;
    EXPECT_EQ(o.report->path, c.path);
    EXPECT_EQ(o.report->host_path, c.path);
    EXPECT_TRUE(table.records.empty());
  }
}

TEST(AreaFile, EmptyFileIsABoardWithNoAreas) {
  EXPECT_TRUE(load_bytes("").records.empty());
}

}  // namespace
