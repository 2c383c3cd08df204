// The file-area file read into the AreaTable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"
#include "platform/dos_path.h"
#include "platform/files.h"

// The text fields point into the owning AreaTable's text (or, for a record
// put together by hand, wherever its maker keeps the bytes).
struct AreaRecord {
  std::string_view area_name;       // bytes as stored, to the first NUL
  std::string_view area_directory;  // DOS text, shown in messages
  std::string_view file_list_path;  // DOS path of the area's file list
  uint16_t skip_flag = 0;           // non-zero: the area is passed over
};

// The three text fields of every record, end to end in blocks that never
// move once written: a string per field would cost a block of the heap
// each, on a board of 20,000 areas a third of the run's memory.
struct AreaText {
  std::vector<std::unique_ptr<char[]>> blocks;
  size_t used = 0;  // bytes written in the last block
};

// Records in file order; records[i] is area number i + 1.
struct AreaTable {
  std::vector<AreaRecord> records;
  AreaText text;
  FileIdentity file;  // the file-area file they were read from
};

// A file-area file that is no regular file (a device named by mistake) is
// read up to this many records, more than any board has; a regular one
// whatever its size.
constexpr size_t kAreaStreamRecords = 65535;

std::string make_area_file_path(const std::string& bbs_directory);
// Decodes one record of n bytes (n <= 1280; the missing bytes count as
// zero), its text kept in `text`.
AreaRecord decode_area_record(AreaText& text, const unsigned char* bytes,
                              size_t n);
// Loads every record into `table`; a read error keeps the records read
// before it. Fails when the file cannot be opened, or is a stream of more
// than kAreaStreamRecords records.
Outcome load_area_table(DosPathCache& paths, const std::string& area_file_path,
                        AreaTable& table);
// The same from raw bytes, for the loader and its tests.
void append_area_records(AreaTable& table, const unsigned char* bytes,
                         size_t n);
void release_area_table(AreaTable& table);
