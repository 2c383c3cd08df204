// DOS text reading, shared by the configuration file and the file lists:
// CR is dropped wherever it stands and does not count towards a limit; Ctrl-Z
// ends the file; a read takes at most `limit` characters and stops after an
// LF, which it keeps. A longer physical line is thus consumed by several
// reads. A read error ends the file, and the line it cut short is dropped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files.h"

struct DosTextReader {
  const FileHandle* file = nullptr;
  char* buf = nullptr;  // the caller's block buffer, reused across files
  size_t cap = 0;
  size_t pos = 0;
  size_t end = 0;
  bool ended = false;  // end of file, Ctrl-Z or a read error seen
};

void dos_text_start(DosTextReader& r, const FileHandle& f, char* buffer,
                    size_t capacity);
// Copies the next read (at most `limit` characters, its LF kept) into `out`
// and returns its length; 0 when the file has ended. `out` must hold `limit`
// bytes; no terminating zero is written.
size_t dos_text_read(DosTextReader& r, char* out, size_t limit);

// A decimal number as a C string-to-integer conversion reads it: leading
// white space, an optional sign, digits to the first non-digit (none: 0),
// in 16-bit signed arithmetic.
int16_t read_int16(const char* text, size_t n);
