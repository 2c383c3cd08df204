// Reading an area's file list and telling its new entries: what both passes
// over an area share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "input/area_file.h"
#include "input/calendar.h"
#include "listing/listing_state.h"
#include "platform/dos_text.h"
#include "progress.h"

// A file-list read is at most 80 characters, its LF kept.
constexpr size_t kFileListReadLimit = 80;

// One read of a file list: its bytes stand in the reader's block or scratch
// until the next read.
struct FileListLine {
  const char* text = nullptr;
  size_t length = 0;
};

// The line reader both passes use, over the run's one block buffer.
struct FileListReader {
  DosTextReader text;
  char scratch[kFileListReadLimit];
};

void start_file_list(FileListReader& r, const FileHandle& list,
                     FileListShared& shared);
// False at the end of the list (end of file, Ctrl-Z or a read error).
bool next_file_list_line(FileListReader& r, FileListLine& line);

// At least 30 characters, '-' at positions 26 and 29.
bool is_entry_line(const char* line, size_t n);

// The date at positions 24 to 31 of an entry line.
struct EntryDate {
  int16_t month = 0;
  int16_t day = 0;
  int16_t year = 0;
};
EntryDate read_entry_date(const char* line, size_t n);

// entry_is_new for any date text: read as read_entry_date reads it.
bool entry_is_new_exact(const NewDateWindow& window, const char* line,
                        size_t n);

// Whether the entry's date lies in the window. Inline for the MM-DD-YY of
// nearly every entry, tested eight bytes at a time.
inline bool entry_is_new(const NewDateWindow& window, const char* line,
                         size_t n) {
  if (n >= 32) {
    uint64_t v;
    std::memcpy(&v, line + 24, 8);
    // Byte i of v is position 24 + i: digits, '-', digits, '-', digits.
    constexpr uint64_t kDashes = 0x00002D00002D0000;
    constexpr uint64_t kDashBytes = 0x0000FF0000FF0000;
    constexpr uint64_t kHighBits = 0x8080808080808080;
    uint64_t x = (v ^ 0x3030303030303030) & ~kDashBytes;  // digit: 0 to 9
    // A byte of x at 10 or over, or a carry out of one, sets a high bit.
    if ((v & kDashBytes) == kDashes &&
        (((x + 0x7676767676767676) | x) & kHighBits) == 0) {
      auto pair = [x](int at) {
        return static_cast<size_t>((x >> (8 * at)) & 0xFF) * 10 +
               static_cast<size_t>((x >> (8 * at + 8)) & 0xFF);
      };
      return kListYearKey.of[pair(6)] + kListMonthKey.of[pair(0)] +
                 static_cast<int64_t>(pair(3)) >=
             window.first_key;
    }
  }
  return entry_is_new_exact(window, line, n);
}

// Opens `area`'s file list into `list`. When it cannot be opened,
// `progress` hears of it for `pass` and `list` stays closed: the area is
// passed over. Running out of descriptors is the host's limit, not the
// list's, and fails the run.
Outcome open_area_list(const AreaRecord& area, long area_number, Pass pass,
                       FileListShared& shared, Progress& progress,
                       FileHandle& list);
