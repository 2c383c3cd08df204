// The file-area loader on raw bytes: one record per 1280 bytes or part of
// them, each text field a NUL-free prefix of its room.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "input/area_file.h"
#include "input/area_layout.h"

namespace {

// The field ends at its room, or where the next byte is a NUL.
void check_field(std::string_view field, const unsigned char* record,
                 size_t offset, size_t room, const char* name) {
  require(field.size() <= room, name);
  require(std::memcmp(field.data(), record + offset, field.size()) == 0, name);
  require(field.find('\0') == std::string_view::npos, name);
  require(field.size() == room || record[offset + field.size()] == 0, name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AreaTable table;
  AreaRecord first;
  first.area_name = "already there";
  table.records.push_back(first);
  append_area_records(table, data, size);

  size_t want = (size + kAreaRecordSize - 1) / kAreaRecordSize;
  require(table.records.size() == 1 + want, "record count");
  require(table.records[0].area_name == "already there",
          "earlier record changed");
  for (size_t i = 0; i < want; ++i) {
    // The record as the file holds it, its missing bytes zero.
    unsigned char record[kAreaRecordSize] = {};
    size_t at = i * kAreaRecordSize;
    std::memcpy(record, data + at, std::min(kAreaRecordSize, size - at));
    const AreaRecord& r = table.records[i + 1];
    check_field(r.area_name, record, kAreaNameOffset, kAreaNameRoom,
                "area_name");
    check_field(r.area_directory, record, kAreaDirectoryOffset,
                kAreaDirectoryRoom, "area_directory");
    check_field(r.file_list_path, record, kFileListPathOffset,
                kFileListPathRoom, "file_list_path");
    require(r.skip_flag ==
                (record[kSkipFlagOffset] | record[kSkipFlagOffset + 1] << 8),
            "skip_flag");
  }
  if (size <= kAreaRecordSize) {
    AreaText text;
    AreaRecord alone = decode_area_record(text, data, size);
    require(
        want == 0 || alone.file_list_path == table.records[1].file_list_path,
        "decode_area_record differs from the loader");
  }
  release_area_table(table);
  require(table.records.empty() && table.text.blocks.empty(),
          "release left records");
  return 0;
}
