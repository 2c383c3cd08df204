// DOS text reading, shared by the configuration file and the file lists:
// CR is dropped wherever it stands and does not count towards a limit; Ctrl-Z
// ends the file; a read takes at most `limit` characters and stops after an
// LF, which it keeps. A longer physical line is thus consumed by several
// reads. A read error ends the file, and the line it cut short is dropped.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// dos_text_line for whatever its inline part leaves: block ends, lone CRs,
// Ctrl-Z.
const char* dos_text_line_exact(DosTextReader& r, char* scratch, size_t limit,
                                size_t& n);

// The same read without the copy where it can: returns where the read's n
// bytes stand, in the block (valid until the next read) or in `scratch`,
// which must hold `limit` bytes. n is 0 when the file has ended. A CR LF
// end becomes the LF in the block itself.
inline const char* dos_text_line(DosTextReader& r, char* scratch, size_t limit,
                                 size_t& n) {
#if defined(__SSE2__)
  // Inline for the usual read, a line whole in the block ended by LF or
  // CR LF: an exact search for LF, CR and Ctrl-Z, sixteen bytes a step,
  // that stays inside the block.
  const char* p = r.buf + r.pos;
  size_t avail = r.end - r.pos;
  size_t room = avail < limit ? avail : limit;
  if (room >= 16) {
    const __m128i lf = _mm_set1_epi8(10), cr = _mm_set1_epi8(13),
                  ctrl_z = _mm_set1_epi8(26);
    auto special = [&](size_t at) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      __m128i hit = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
          _mm_cmpeq_epi8(v, ctrl_z));
      return static_cast<unsigned>(_mm_movemask_epi8(hit));
    };
    size_t i = 0;
    unsigned bits = 0;
    for (; i + 16 <= room; i += 16)
      if ((bits = special(i)) != 0) break;
    if (bits == 0 && i < room) {
      // The bytes left by one step that ends where the room does, its
      // bytes already searched masked off.
      size_t back = room - 16;
      bits = special(back) & (~0u << (i - back));
      i = back;
    }
    size_t run = bits ? i + static_cast<size_t>(__builtin_ctz(bits)) : room;
    if (run == limit) {
      r.pos += limit;
      n = limit;
      return p;
    }
    if (run < room) {
      char c = p[run];
      if (c == 10) {
        r.pos += run + 1;
        n = run + 1;
        return p;
      }
      if (c == 13 && run + 1 < avail && p[run + 1] == 10) {
        r.buf[r.pos + run] = 10;
        r.pos += run + 2;
        n = run + 1;
        return p;
      }
    }
  }
#endif
  return dos_text_line_exact(r, scratch, limit, n);
}

// A decimal number as a C string-to-integer conversion reads it: leading
// white space, an optional sign, digits to the first non-digit (none: 0),
// in 16-bit signed arithmetic. Inline: it runs for every file-list entry.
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
