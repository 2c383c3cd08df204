// The file-area file read into the AreaTable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "outcome.h"
#include "platform/dos_path.h"

struct AreaRecord {
  std::string area_name;       // bytes as stored, to the first NUL
  std::string area_directory;  // DOS text, shown in messages
  std::string file_list_path;  // DOS path of the area's file list
  uint16_t skip_flag = 0;      // non-zero: the area is passed over
};

// Records in file order; records[i] is area number i + 1.
struct AreaTable {
  std::vector<AreaRecord> records;
};

std::string make_area_file_path(const std::string& bbs_directory);
// Decodes one record of n bytes (n <= 1280; the missing bytes count as zero).
AreaRecord decode_area_record(const unsigned char* bytes, size_t n);
// Loads every record into `table`; a read error keeps the records read
// before it. Fails when the file cannot be opened.
Outcome load_area_table(DosPathCache& paths, const std::string& area_file_path,
                        AreaTable& table);
// The same from raw bytes, for the loader and its tests.
void append_area_records(AreaTable& table, const unsigned char* bytes,
                         size_t n);
void release_area_table(AreaTable& table);
