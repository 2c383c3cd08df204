// Reading an area's file list and telling its new entries: what both passes
// over an area share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "input/area_file.h"
#include "input/calendar.h"
#include "listing/listing_state.h"
#include "platform/dos_text_usual.h"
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
// Inline: the writing pass asks it of every line.
inline bool is_entry_line(const char* line, size_t n) {
  return n > 29 && line[26] == '-' && line[29] == '-';
}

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

namespace file_list_detail {

// Positions 24 to 31 as one number, byte i being position 24 + i.
inline uint64_t date_bytes(const char* line) {
  uint64_t v;
  std::memcpy(&v, line + 24, 8);
  return v;
}

constexpr uint64_t kDashes = 0x00002D00002D0000;  // at 26 and 29
constexpr uint64_t kDashBytes = 0x0000FF0000FF0000;

// For MM-DD-YY in digits, whether the date lies in the window; otherwise
// -1, for the exact reading to decide.
inline int usual_date_is_new(const NewDateWindow& window, uint64_t v) {
  uint64_t x = (v ^ 0x3030303030303030) & ~kDashBytes;  // a digit: 0 to 9
  // A byte of x at 10 or over, or a carry out of one, sets a high bit.
  if ((((x + 0x7676767676767676) | x) & 0x8080808080808080) != 0) return -1;
  // Each digit times ten plus the next: month, day and year in bytes 0, 3
  // and 6, none past 99, so no byte carries into the next.
  uint64_t pairs = x * 10 + (x >> 8);
  int64_t key = kListMonthKey.of[pairs & 0xFF] +
                static_cast<int64_t>((pairs >> 24) & 0xFF) +
                kListYearKey.of[(pairs >> 48) & 0xFF];
  return key >= window.first_key;
}

}  // namespace file_list_detail

// Whether the entry's date lies in the window. Inline for the MM-DD-YY of
// nearly every entry.
inline bool entry_is_new(const NewDateWindow& window, const char* line,
                         size_t n) {
  using namespace file_list_detail;
  if (n >= 32) {
    uint64_t v = date_bytes(line);
    if ((v & kDashBytes) == kDashes) {
      int is_new = usual_date_is_new(window, v);
      if (is_new >= 0) return is_new != 0;
    }
  }
  return entry_is_new_exact(window, line, n);
}

// is_entry_line and entry_is_new in one look, for a pass that wants only
// the new entries.
inline bool is_new_entry_line(const NewDateWindow& window, const char* line,
                              size_t n) {
  using namespace file_list_detail;
  if (n >= 32) {
    uint64_t v = date_bytes(line);
    // The dashes at 26 and 29 are what make an entry line.
    if ((v & kDashBytes) != kDashes) return false;
    int is_new = usual_date_is_new(window, v);
    if (is_new >= 0) return is_new != 0;
    return entry_is_new_exact(window, line, n);
  }
  return is_entry_line(line, n) && entry_is_new_exact(window, line, n);
}

// Opens `area`'s file list into `list`. When it cannot be opened,
// `progress` hears of it for `pass` and `list` stays closed: the area is
// passed over. Running out of descriptors is the host's limit, not the
// list's, and fails the run.
Outcome open_area_list(const AreaRecord& area, long area_number, Pass pass,
                       FileListShared& shared, Progress& progress,
                       FileHandle& list);
