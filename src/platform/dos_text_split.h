// The block splitter, written once over a kernel that answers "where in
// these 64 bytes is a byte below 32" with one bit a byte (bit i for p[i]).
// Only the kernel files include this, each with its own kernel and its own
// instruction set; everything here has internal linkage, so that no copy
// built for one instruction set can stand in for another's at link time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/dos_text.h"

namespace {

constexpr size_t kLookBytes = 64;  // what one call of a kernel looks at

// Text lines are long runs of bytes from 32 up. The bytes below 32 are
// where every rule acts: LF ends a read, CR LF ends one as LF, a lone CR and
// Ctrl-Z are left to dos_text_read, and any other control byte is an
// ordinary character. A read with no line end is `limit` characters.
//
// Each read is found from its own start, with as many looks of 64 bytes as
// the limit takes, the last of them ending at the limit: for 80, at 0 and
// 16. A later look's bits for bytes an earlier one saw are clear, or are
// ordinary control bytes to pass over again. With lines of much the same
// length, the same branches are taken read after read.

// The looks of one read for a limit.
struct Looks {
  size_t limit;
  size_t looked;      // the bytes they cover, at least 64
  size_t last_look;   // where the last one starts
  size_t second;      // where the one after the first starts
  uint64_t in_limit;  // a limit under 64 stops the one look short
};

inline Looks looks_for(size_t limit) {
  Looks l;
  l.limit = limit;
  l.looked = limit > kLookBytes ? limit : kLookBytes;
  l.last_look = l.looked - kLookBytes;
  l.second = l.last_look < kLookBytes ? l.last_look : kLookBytes;
  l.in_limit = limit < kLookBytes ? (uint64_t{1} << limit) - 1 : ~uint64_t{0};
  return l;
}

// How the read at `q` ends: its length `n` (its LF kept) and the bytes it
// takes, one more than n for a CR LF, whose CR is at n - 1. False for a
// lone CR or a Ctrl-Z. Looks at q[0, looked], which must be readable.
template <uint64_t (*LowBytes)(const char*)>
[[gnu::always_inline]] inline bool find_read(const char* q, const Looks& l,
                                             size_t& n, size_t& taken) {
  size_t look = 0;  // where the bits of `low` start, from q
  uint64_t low = LowBytes(q) & l.in_limit;
  if (low == 0 && l.last_look != 0) {
    look = l.second;
    low = LowBytes(q + look);
  }
  for (;;) {
    while (low == 0 && look < l.last_look) {
      look = look + kLookBytes < l.last_look ? look + kLookBytes : l.last_look;
      low = LowBytes(q + look);
    }
    if (low == 0) {
      n = taken = l.limit;
      return true;
    }
    const size_t at = look + static_cast<unsigned>(__builtin_ctzll(low));
    uint16_t end_pair;  // the byte found and the next, as CR LF would be
    std::memcpy(&end_pair, q + at, 2);
    if (end_pair == ('\n' << 8 | '\r')) {
      n = at + 1;
      taken = at + 2;
      return true;
    }
    if (q[at] == '\n') {
      n = taken = at + 1;
      return true;
    }
    if (q[at] == '\r' || q[at] == '\x1a') return false;
    low &= low - 1;  // any other control byte is an ordinary character
  }
}

template <uint64_t (*LowBytes)(const char*)>
[[gnu::always_inline]] inline size_t split_block(DosTextReader& r, size_t limit,
                                                 DosTextSpan* out,
                                                 size_t room) {
  const Looks l = looks_for(limit);
  char* const buf = r.buf;
  const size_t end = r.end;
  size_t start = r.pos;  // where the next read begins
  DosTextSpan* next = out;
  DosTextSpan* const out_end = out + room;
  // The looks of a read, and the byte after them, lie in the block.
  while (next != out_end && end - start > l.looked) {
    char* const p = buf + start;
    // The usual read, in a straight line: its first byte below 32, within
    // two looks, is its LF or the CR of its CR LF.
    uint64_t low = LowBytes(p) & l.in_limit;
    size_t look = 0;
    if (low == 0 && l.last_look != 0) {
      look = l.second;
      low = LowBytes(p + look);
    }
    if (low != 0) {
      const size_t at = look + static_cast<unsigned>(__builtin_ctzll(low));
      uint16_t end_pair;
      std::memcpy(&end_pair, p + at, 2);
      if (end_pair == ('\n' << 8 | '\r')) {
        p[at] = '\n';
        *next++ = DosTextSpan{p, at + 1};
        start += at + 2;
        continue;
      }
      if (p[at] == '\n') {
        *next++ = DosTextSpan{p, at + 1};
        start += at + 1;
        continue;
      }
    }
    // Any other read: the whole rules, from its start.
    size_t n, taken;
    if (!find_read<LowBytes>(p, l, n, taken)) goto done;
    if (taken > n) p[n - 1] = '\n';  // CR LF
    *next++ = DosTextSpan{p, n};
    start += taken;
  }
  // The block's last bytes, looked at through a copy padded with ordinary
  // bytes: nothing past the block's end is read. A read that runs to the
  // end, whose LF or rest may be in the next block, is left to
  // dos_text_read.
  if (l.looked + 1 <= 3 * kLookBytes) {
    char tail[3 * kLookBytes];
    while (next != out_end && start < end) {
      const size_t left = end - start;
      std::memcpy(tail, buf + start, left);
      std::memset(tail + left, ' ', sizeof tail - left);
      size_t n, taken;
      if (!find_read<LowBytes>(tail, l, n, taken) || taken > left) break;
      char* const p = buf + start;
      if (taken > n) p[n - 1] = '\n';
      *next++ = DosTextSpan{p, n};
      start += taken;
    }
  }
done:
  r.pos = start;
  return static_cast<size_t>(next - out);
}

}  // namespace
