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
// length, the same branches are taken read after read. The block's last
// bytes, where a look would run past its end, are left to dos_text_read.
template <uint64_t (*LowBytes)(const char*)>
inline size_t split_block(DosTextReader& r, size_t limit, DosTextSpan* out,
                          size_t room) {
  // What the looks of one read cover, and the byte after: the LF of a CR
  // that ends the read at its limit.
  const size_t looked = limit > kLookBytes ? limit : kLookBytes;
  if (r.end - r.pos <= looked) return 0;
  const size_t last = r.end - looked - 1;  // the last start with room
  const size_t last_look = looked - kLookBytes;
  // A limit under 64 stops the one look short.
  const uint64_t in_limit =
      limit < kLookBytes ? (uint64_t{1} << limit) - 1 : ~uint64_t{0};
  char* const buf = r.buf;
  size_t start = r.pos;  // where the next read begins
  size_t count = 0;
  while (count < room && start <= last) {
    char* const p = buf + start;
    size_t look = 0;  // where the bits of `low` start, from p
    uint64_t low = LowBytes(p) & in_limit;
    size_t n;  // the read's length, its LF kept
    for (;;) {
      while (low == 0 && look < last_look) {
        look = look + kLookBytes < last_look ? look + kLookBytes : last_look;
        low = LowBytes(p + look);
      }
      if (low == 0) {
        n = limit;
        start += limit;
        break;
      }
      const size_t at = look + static_cast<unsigned>(__builtin_ctzll(low));
      uint16_t end_pair;  // the byte found and the next, as CR LF would be
      std::memcpy(&end_pair, p + at, 2);
      if (end_pair == ('\n' << 8 | '\r')) {
        p[at] = '\n';
        n = at + 1;
        start += n + 1;
        break;
      }
      const char c = p[at];
      if (c == '\n') {
        n = at + 1;
        start += n;
        break;
      }
      if (c == '\r' || c == '\x1a') goto done;
      low &= low - 1;  // any other control byte is an ordinary character
    }
    out[count++] = DosTextSpan{p, n};
  }
done:
  r.pos = start;
  return count;
}

}  // namespace
