// Reading an area's file list and telling new entries: the part both passes
// over an area share, and the scan pass.
#pragma once

#include <cstddef>

#include "listing/lister.h"
#include "platform/dos_text.h"

// A file-list read is at most 80 characters, its LF kept.
constexpr size_t kFileListReadLimit = 80;

struct FileListLine {
  char text[kFileListReadLimit];
  size_t length = 0;
};

// At least 30 characters, '-' at positions 26 and 29.
bool is_entry_line(const char* line, size_t n);
// Reads the date at positions 24 to 31 into `date`; true when it is new.
bool entry_is_new(const Lister& lister, const char* line, size_t n,
                  EntryDate& date);

// The pass argument of process_area.
enum class Pass { kScan = 0, kWrite = 1 };
void process_area(Lister& lister, Pass pass);

// Opens the current area's file list; false when it cannot be opened.
bool open_file_list(Lister& lister, FileHandle& file);
void scan_pass(Lister& lister);
