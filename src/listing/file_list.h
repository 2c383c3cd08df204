// Reading an area's file list and telling its new entries: what both passes
// over an area share.
#pragma once

#include <cstddef>
#include <cstdint>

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
// Whether the entry's date lies in the window.
bool entry_is_new(const RunDate& today, int16_t window_days, const char* line,
                  size_t n);

// Opens `area`'s file list into `list`. When it cannot be opened,
// `progress` hears of it for `pass` and `list` stays closed: the area is
// passed over. Running out of descriptors is the host's limit, not the
// list's, and fails the run.
Outcome open_area_list(const AreaRecord& area, long area_number, Pass pass,
                       FileListShared& shared, Progress& progress,
                       FileHandle& list);
