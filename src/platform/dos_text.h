// DOS text reading, shared by the configuration file and the file lists:
// CR is dropped wherever it stands and does not count towards a limit; Ctrl-Z
// ends the file; a read takes at most `limit` characters and stops after an
// LF, which it keeps. A longer physical line is thus consumed by several
// reads. A read error ends the file, and the line it cut short is dropped.
//
// dos_text_read is the definition of these rules. dos_text_reads
// (dos_text_reads.h) is the fast way through a file list.
#pragma once

#include <cstddef>

#include "platform/files.h"

struct DosTextReader {
  const FileHandle* file = nullptr;
  char* buf = nullptr;  // the caller's block buffer, reused across files
  size_t cap = 0;
  size_t pos = 0;
  size_t end = 0;
  bool ended = false;  // end of file, Ctrl-Z or a read error seen
  // The last block came short of the buffer, from a pipe or a device that
  // delivers as it goes, where the next read may well wait (never set for
  // a regular file).
  bool came_short = false;
  // When set, every block read is written here too: a stream's one reading
  // kept for a second. The first failure of that is kept, and ends the
  // reading.
  const FileHandle* copy = nullptr;
  int copy_error = 0;
  int read_error = 0;  // the errno of a read that failed, which ended it
};

void dos_text_start(DosTextReader& r, const FileHandle& f, char* buffer,
                    size_t capacity);
// The same over a whole file already read into `buffer` (`length` bytes):
// the reads end where the bytes do.
void dos_text_start_read(DosTextReader& r, const FileHandle& f, char* buffer,
                         size_t length);
// Copies the next read (at most `limit` characters, its LF kept) into `out`
// and returns its length; 0 when the file has ended. `out` must hold `limit`
// bytes; no terminating zero is written.
size_t dos_text_read(DosTextReader& r, char* out, size_t limit);

// True when the next read must fetch a block from the file first.
inline bool dos_text_needs_block(const DosTextReader& r) {
  return r.pos == r.end && !r.ended;
}

// Fetches the next block when the last one is used up, as the next read
// would: false when the file has ended (or the fetch failed, which ends it).
bool dos_text_fill(DosTextReader& r);

// One read, where it stands. No default values: a pass's array of them is
// filled before it is read, and clearing it would cost more than the reads.
struct DosTextSpan {
  const char* text;
  size_t length;
};
