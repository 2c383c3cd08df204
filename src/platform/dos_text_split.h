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
// For limits up to 128, most of a block is looked at once, 64 bytes a look,
// and each read takes its bits from the looks that hold it. Otherwise, and
// near a block's end, each read is found from its own start, with as many
// looks as the limit takes, the last of them ending at the limit: for 80,
// at 0 and 16. A later look's bits for bytes an earlier one saw are clear,
// or are ordinary control bytes to pass over again. With lines of much the
// same length, the same branches are taken read after read.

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
  // Most of a block, for limits up to 128: the kernel looks once at each
  // 64 bytes, and a read takes its bits from the three looks that hold
  // it, `low0` for [base, base + 64) with start in it.
  if (l.looked <= 2 * kLookBytes && end - start >= 3 * kLookBytes) {
    // The bits of a read's second 64 bytes that lie within its limit.
    const uint64_t second_in_limit =
        l.limit <= kLookBytes ? 0
        : l.limit == 2 * kLookBytes
            ? ~uint64_t{0}
            : (uint64_t{1} << (l.limit - kLookBytes)) - 1;
    size_t base = start;
    uint64_t low0 = LowBytes(buf + base);
    uint64_t low1 = LowBytes(buf + base + kLookBytes);
    uint64_t low2 = LowBytes(buf + base + 2 * kLookBytes);
    while (next != out_end) {
      const unsigned off = static_cast<unsigned>(start - base);  // 0 to 63
      char* const p = buf + start;
      // 64 bits from start; `(x << 1) << (63 - off)` is x << (64 - off),
      // and 0 for off 0.
      uint64_t low = ((low0 >> off) | ((low1 << 1) << (63 - off))) & l.in_limit;
      size_t at;
      if (low != 0) {
        at = static_cast<unsigned>(__builtin_ctzll(low));
      } else {
        low = ((low1 >> off) | ((low2 << 1) << (63 - off))) & second_in_limit;
        at = low != 0 ? kLookBytes + static_cast<unsigned>(__builtin_ctzll(low))
                      : l.limit;
      }
      size_t n, taken;
      uint16_t end_pair;
      if (at == l.limit) {
        n = taken = l.limit;
      } else if (std::memcpy(&end_pair, p + at, 2),
                 end_pair == ('\n' << 8 | '\r')) {
        p[at] = '\n';
        n = at + 1;
        taken = at + 2;
      } else if (p[at] == '\n') {
        n = taken = at + 1;
      } else {
        // A control byte to pass over, a lone CR, a Ctrl-Z: the whole
        // rules, from the read's start (its looks lie in the block).
        if (!find_read<LowBytes>(p, l, n, taken)) goto done;
        if (taken > n) p[n - 1] = '\n';
      }
      *next++ = DosTextSpan{p, n};
      start += taken;
      bool in_block = true;
      while (start - base >= kLookBytes) {
        base += kLookBytes;
        low0 = low1;
        low1 = low2;
        in_block = end - base >= 3 * kLookBytes;
        if (!in_block) break;
        low2 = LowBytes(buf + base + 2 * kLookBytes);
      }
      if (!in_block) break;
    }
  }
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
