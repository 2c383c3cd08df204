// Reading an area's file list and telling new entries: the part both passes
// over an area share, and the scan pass.
#pragma once

#include <cstddef>

#include "listing/lister.h"
#include "platform/dos_text.h"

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

void start_file_list(FileListReader& r, const FileHandle& list, Lister& lister);
// False at the end of the list (end of file, Ctrl-Z or a read error).
bool next_file_list_line(FileListReader& r, FileListLine& line);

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
