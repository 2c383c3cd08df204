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
  // The last block came short of the buffer: a pipe or a device that
  // delivers as it goes, where the next read may well wait.
  bool came_short = false;
};

void dos_text_start(DosTextReader& r, const FileHandle& f, char* buffer,
                    size_t capacity);
// Copies the next read (at most `limit` characters, its LF kept) into `out`
// and returns its length; 0 when the file has ended. `out` must hold `limit`
// bytes; no terminating zero is written.
size_t dos_text_read(DosTextReader& r, char* out, size_t limit);

// True when the next read must fetch a block from the file first.
inline bool dos_text_needs_block(const DosTextReader& r) {
  return r.pos == r.end && !r.ended;
}

// The read as dos_text_read makes it, handed out where it stands: in the
// block (valid until the next read) or in `scratch`, which must hold `limit`
// bytes. n is 0 when the file has ended. A CR LF end becomes the LF in the
// block itself. dos_text_line (dos_text_usual.h) tries the usual read inline
// first.
const char* dos_text_line_exact(DosTextReader& r, char* scratch, size_t limit,
                                size_t& n);

// A decimal number as a C string-to-integer conversion reads it: leading
// white space, an optional sign, digits to the first non-digit (none: 0),
// in 16-bit signed arithmetic.
inline int16_t read_int16(const char* text, size_t n) {
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
           c == '\r';
  };
  size_t i = 0;
  while (i < n && is_space(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint16_t value = 0;  // wraps as 16-bit arithmetic does
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
    value = static_cast<uint16_t>(value * 10u +
                                  static_cast<unsigned>(text[i] - '0'));
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}
